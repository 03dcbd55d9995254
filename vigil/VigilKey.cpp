#include "VigilKey.h"

#include "CommandEvent.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

const std::uint32_t XK_Num_Lock = 0xff7f;
const int RETRY_MS = 3000;   // while another program holds the key

// Virtual-key codes of the function keys and their X keysyms.
const struct { int nVirtKey; std::uint32_t keysym; } s_keyTable[] = {
    { 112, 0xffbe }, { 113, 0xffbf }, { 114, 0xffc0 }, { 115, 0xffc1 },   // F1-F4
    { 116, 0xffc2 }, { 117, 0xffc3 }, { 118, 0xffc4 }, { 119, 0xffc5 },   // F5-F8
    { 120, 0xffc6 }, { 121, 0xffc7 }, { 122, 0xffc8 }, { 123, 0xffc9 },   // F9-F12
};

// Every keycode that yields keysym in any column of the keyboard mapping.
std::vector<std::uint8_t> KeycodesOf(const xcb_setup_t* setup, const xcb_get_keyboard_mapping_reply_t* mapping,
                                     std::uint32_t keysym)
{
    std::vector<std::uint8_t> keycodes;
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return keycodes;
    const int first = setup->min_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    for (int i = 0; i < length; ++i)
        if (syms[i] == keysym) {
            const std::uint8_t keycode = static_cast<std::uint8_t>(first + i / perKey);
            if (keycodes.empty() || keycodes.back() != keycode)
                keycodes.push_back(keycode);
        }
    return keycodes;
}

// The modifier bit NumLock is mapped to (Mod2 on most keyboards, but it is
// the server's choice); 0 when no modifier carries it.
std::uint16_t NumLockMask(const std::vector<std::uint8_t>& numLock, const xcb_get_modifier_mapping_reply_t* modifiers)
{
    if (!modifiers || numLock.empty())
        return 0;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers);
    const int perMod = modifiers->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
        for (int j = 0; j < perMod; ++j)
            for (std::uint8_t k : numLock)
                if (keycodes[mod * perMod + j] == k)
                    return static_cast<std::uint16_t>(1u << mod);
    return 0;
}

} // namespace

std::uint32_t CVigilKey::KeysymOf(int nVirtKey)
{
    for (const auto& entry : s_keyTable)
        if (entry.nVirtKey == nVirtKey)
            return entry.keysym;
    return 0;
}

CVigilKey::CVigilKey()
{
    m_retry.setInterval(RETRY_MS);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { Retry(); });
}

bool CVigilKey::Grab(QWidget* window, std::uint32_t keysym, unsigned int nCommand, QString* why)
{
    Ungrab();
    m_pTarget = window;
    m_keysym = keysym;
    m_nCommand = nCommand;
    int errorCode = 0;
    if (TryGrab(&errorCode, why))
        return true;
    // Another program holds the key: ours as soon as it lets go.
    if (errorCode == XCB_ACCESS)
        m_retry.start();
    return false;
}

// Quietly, at an interval: the holder's grab ends without telling anyone.
void CVigilKey::Retry()
{
    int errorCode = 0;
    QString why;
    if (!m_pTarget || TryGrab(&errorCode, &why) || errorCode != XCB_ACCESS)
        m_retry.stop();
}

bool CVigilKey::TryGrab(int* pErrorCode, QString* why)
{
    // Only Qt's xcb platform has a connection; offscreen and Wayland give
    // an interface whose connection is null, or no interface at all.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn) {
        *why = QStringLiteral("no X11 display");
        return false;
    }
    // Each question goes out with the others and the answers come back
    // together: one wait for the server rather than one a request.
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const xcb_get_keyboard_mapping_cookie_t mappingCookie = xcb_get_keyboard_mapping(
        conn, setup->min_keycode, static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
    const xcb_get_modifier_mapping_cookie_t modifiersCookie = xcb_get_modifier_mapping(conn);
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(conn, mappingCookie, nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(conn, modifiersCookie, nullptr));
    const std::vector<std::uint8_t> keycodes = KeycodesOf(setup, mapping.get(), m_keysym);
    if (keycodes.empty()) {
        *why = QStringLiteral("not on this keyboard");
        return false;
    }

    // A passive grab matches the modifier state exactly, so CapsLock or
    // NumLock being on would hide the key: grab each combination of them.
    // Never AnyModifier: that would take Shift/Ctrl/Alt+key from everyone.
    const std::uint16_t numLock = NumLockMask(KeycodesOf(setup, mapping.get(), XK_Num_Lock), modifiers.get());
    const std::uint16_t lockSets[] = { 0, XCB_MOD_MASK_LOCK, numLock,
                                       static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock) };
    const int nSets = numLock ? 4 : 2;

    // All grabs go out, then their answers are read in order; the first
    // refusal is the one reported.
    struct Sent {
        Grabbed grab;
        xcb_void_cookie_t cookie;
    };
    std::vector<Sent> sent;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
        for (std::uint8_t keycode : keycodes)
            for (int i = 0; i < nSets; ++i)
                // owner_events 0: the press goes to the root, never to a
                // window of ours that happens to have the focus.
                sent.push_back({ { it.data->root, keycode, lockSets[i] },
                                 xcb_grab_key_checked(conn, 0, it.data->root, lockSets[i], keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC) });
    int errorCode = 0;
    for (const Sent& s : sent) {
        xcb_generic_error_t* error = xcb_request_check(conn, s.cookie);
        if (error) {
            if (!errorCode)
                errorCode = error->error_code;
            std::free(error);
        } else {
            m_grabs.push_back(s.grab);
        }
    }

    if (errorCode) {
        // Half a grab would work only with some lock states: give it all up.
        for (const Grabbed& g : m_grabs)
            xcb_ungrab_key(conn, g.keycode, g.root, g.mods);
        xcb_flush(conn);
        m_grabs.clear();
        *pErrorCode = errorCode;
        *why = errorCode == XCB_ACCESS ? QStringLiteral("taken by another program")
                                       : QStringLiteral("X error %1").arg(errorCode);
        return false;
    }
    m_pConn = conn;
    m_lockMods = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLock);
    m_pWindow = m_pTarget;
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void CVigilKey::Ungrab()
{
    // Without the application its timers and its connection are gone
    // already, and the server dropped our grabs with the connection.
    QCoreApplication* app = QCoreApplication::instance();
    if (app)
        m_retry.stop();
    m_pTarget = nullptr;
    if (!m_pConn)
        return;
    if (app) {
        app->removeNativeEventFilter(this);
        for (const Grabbed& g : m_grabs)
            xcb_ungrab_key(m_pConn, g.keycode, g.root, g.mods);
        xcb_flush(m_pConn);
    }
    m_grabs.clear();
    m_pConn = nullptr;
    m_pWindow = nullptr;
}

bool CVigilKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    for (const Grabbed& g : m_grabs)
        if (key->event == g.root && key->detail == g.keycode) {
            // The state carries the pointer buttons too; only the modifier
            // bits other than the locks must be clear.
            if (type == XCB_KEY_PRESS && (key->state & 0xff & ~m_lockMods) == 0 && m_pWindow)
                PostCommand(m_pWindow, static_cast<int>(m_nCommand));
            // Qt has no window for the root: the event is ours alone.
            return true;
        }
    return false;
}
