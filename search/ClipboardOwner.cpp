/*
 * Puts a text on the clipboard, through wl-copy in a Wayland session and otherwise as owner of the
 * X CLIPBOARD selection. On the X path SetXText opens the connection on first use, takes the
 * selection and keeps the text; later requests arrive through the socket notifier, OnXEvents and
 * Dispatch, and OnSelectionRequest answers them. That needs a running Qt event loop. The
 * connection is kept between copies until it fails or the object is destroyed.
 */
#include "ClipboardOwner.h"

#include <QProcess>
#include <QSocketNotifier>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// These index both s_atomNames and m_atoms, so the order of all three must agree; OpenX's loops
// count the same 6.
enum { A_CLIPBOARD, A_TARGETS, A_TIMESTAMP, A_UTF8_STRING, A_TEXT, A_MIME_UTF8 };
const char* const s_atomNames[] = { "CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT",
                                    "text/plain;charset=utf-8" };

const int s_waylandStartMs = 1000;

} // namespace

CClipboardOwner::CClipboardOwner() = default;

// Closing the connection also ends the window, and with it the ownership of the selection.
CClipboardOwner::~CClipboardOwner() { CloseX(); }

// True from the Wayland path means that wl-copy started and was given the text; from the X path,
// that the selection was confirmed as ours.
bool CClipboardOwner::SetText(const QByteArray& text)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland && SetWaylandText(text))
        return true;
    return SetXText(text);
}

bool CClipboardOwner::SetWaylandText(const QByteArray& text)
{
    // wl-copy forks a copy of itself that stays as the owner: with its
    // output on pipes of ours, those would stay open as long.
    auto* copy = new QProcess(this);
    copy->setStandardOutputFile(QProcess::nullDevice());
    copy->setStandardErrorFile(QProcess::nullDevice());
    connect(copy, &QProcess::finished, copy, &QObject::deleteLater);
    // A process that failed to start never emits finished, so the deletion above would not come.
    connect(copy, &QProcess::errorOccurred, copy, [copy](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            copy->deleteLater();
    });
    // The type given, or wl-copy guesses it through xdg-mime; text/plain
    // brings the other text types along.
    copy->start(QStringLiteral("wl-copy"), { QStringLiteral("--type"), QStringLiteral("text/plain") });
    if (!copy->waitForStarted(s_waylandStartMs))
        return false;
    copy->write(text);
    // wl-copy reads its input to the end, so the pipe has to close; Qt does that once the text
    // written above has gone out.
    copy->closeWriteChannel();
    // The X selection of an earlier copy would only be stale now.
    if (m_bOwner && m_pConnection) {
        // Given the time of our own copy, the server ignores this if another program has taken the
        // selection since, so that one's text is not dropped.
        xcb_set_selection_owner(m_pConnection, XCB_NONE, m_atoms[A_CLIPBOARD], m_time);
        xcb_flush(m_pConnection);
        m_bOwner = false;
    }
    return true;
}

// Sets up the connection, the hidden window, the atoms and the notifier, or leaves nothing open
// and returns false. An open connection is reused without a check of its health, which SetXText
// makes beforehand.
bool CClipboardOwner::OpenX()
{
    if (m_pConnection)
        return true;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect gives an object even on failure, and that too must be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = screens.data;
    m_window = xcb_generate_id(c);
    // SetXText learns the server time from a property event on this window; without the mask it
    // would wait forever.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    // All requests go out before the first reply is awaited, so the six atoms cost about one round
    // trip instead of six.
    xcb_intern_atom_cookie_t cookies[6];
    for (int i = 0; i < 6; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(s_atomNames[i])), s_atomNames[i]);
    bool ok = true;
    for (int i = 0; i < 6; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        ok = ok && reply;
        m_atoms[i] = reply ? reply->atom : XCB_NONE;
        std::free(reply);
    }
    // Stored before the check, so that CloseX has the connection to release.
    m_pConnection = c;
    if (!ok) {
        CloseX();
        return false;
    }
    m_pNotifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CClipboardOwner::OnXEvents);
    return true;
}

void CClipboardOwner::CloseX()
{
    // Deleted before the disconnect, which closes the descriptor it watches.
    delete m_pNotifier;
    m_pNotifier = nullptr;
    if (m_pConnection)
        xcb_disconnect(m_pConnection);
    m_pConnection = nullptr;
    m_bOwner = false;
}

bool CClipboardOwner::SetXText(const QByteArray& text)
{
    // Otherwise OpenX would take the dead connection for a usable one.
    if (m_pConnection && xcb_connection_has_error(m_pConnection))
        CloseX();
    if (!OpenX())
        return false;
    // Taken at a real server time, not CurrentTime, so that requests made
    // before it are told apart: an empty append to a property of our own
    // window comes back with the time.
    xcb_change_property(m_pConnection, XCB_PROP_MODE_APPEND, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    // xcb only buffers requests; unsent, this one would bring no event to end the wait below.
    xcb_flush(m_pConnection);
    uint32_t time = 0;
    while (!time) {
        // Null means that the connection broke. Other events met while waiting are dispatched, not
        // lost.
        xcb_generic_event_t* event = xcb_wait_for_event(m_pConnection);
        if (!event) {
            CloseX();
            return false;
        }
        // The mask removes the high bit, which marks events sent by another client.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t*>(event)->window == m_window)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        else
            Dispatch(event);
        std::free(event);
    }
    // Replaced only after the wait, so requests answered during it still got the earlier text with
    // its earlier time.
    m_text = text;
    m_time = time;
    xcb_set_selection_owner(m_pConnection, m_window, m_atoms[A_CLIPBOARD], time);
    // Taking a selection has no reply of its own, so the server is asked who owns it now.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_pConnection, xcb_get_selection_owner(m_pConnection, m_atoms[A_CLIPBOARD]), nullptr);
    m_bOwner = owner && owner->owner == m_window;
    std::free(owner);
    // Events read meanwhile wait in xcb's queue, where the notifier never
    // looks.
    OnXEvents();
    // Read again, as the events just handled may have ended the ownership.
    return m_bOwner;
}

void CClipboardOwner::OnXEvents()
{
    if (!m_pConnection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_pConnection)) {
        Dispatch(event);
        std::free(event);
    }
    // The server has gone (the session ended): so has the selection.
    if (xcb_connection_has_error(m_pConnection))
        CloseX();
}

// Only reads the event; the caller frees it. The void pointer keeps the xcb event types out of the
// header.
void CClipboardOwner::Dispatch(void* event)
{
    const auto* e = static_cast<xcb_generic_event_t*>(event);
    switch (e->response_type & 0x7F) {
    case XCB_SELECTION_REQUEST:
        OnSelectionRequest(e);
        break;
    case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t*>(e)->selection == m_atoms[A_CLIPBOARD])
            m_bOwner = false;
        break;
    default:
        break;
    }
}

// Stores the data in the requestor's property first and notifies it afterwards, since it reads the
// property on the notice. Each request gets a notice, a refused one too.
void CClipboardOwner::OnSelectionRequest(const void* request)
{
    const auto* r = static_cast<const xcb_selection_request_event_t*>(request);
    // A client of before ICCCM leaves the property out: the target stands in.
    xcb_atom_t property = r->property ? r->property : r->target;
    // With m_time 5000, a request stamped 4900 is refused, as it was meant for an earlier owner;
    // one stamped 5000 or XCB_CURRENT_TIME is served.
    const bool current = m_bOwner && r->selection == m_atoms[A_CLIPBOARD]
                         && (r->time == XCB_CURRENT_TIME || r->time >= m_time);
    const xcb_atom_t target = r->target;
    if (!current) {
        property = XCB_NONE;
    } else if (target == m_atoms[A_TARGETS]) {
        // What is offered here must match the targets handled below.
        const xcb_atom_t targets[] = { m_atoms[A_TARGETS], m_atoms[A_TIMESTAMP], m_atoms[A_UTF8_STRING],
                                       m_atoms[A_MIME_UTF8], m_atoms[A_TEXT], XCB_ATOM_STRING };
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32,
                            sizeof targets / sizeof targets[0], targets);
    } else if (target == m_atoms[A_TIMESTAMP]) {
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_INTEGER, 32, 1,
                            &m_time);
    } else if (target == m_atoms[A_UTF8_STRING] || target == m_atoms[A_MIME_UTF8] || target == m_atoms[A_TEXT]
               || target == XCB_ATOM_STRING) {
        // Results are ASCII, the same bytes as Latin-1 for STRING; TEXT
        // lets the owner choose its type.
        const xcb_atom_t type = target == m_atoms[A_TEXT] ? m_atoms[A_UTF8_STRING] : target;
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, r->requestor, property, type, 8,
                            static_cast<uint32_t>(m_text.size()), m_text.constData());
    } else {
        property = XCB_NONE;
    }
    xcb_selection_notify_event_t notify {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = r->time;
    notify.requestor = r->requestor;
    notify.selection = r->selection;
    notify.target = r->target;
    // XCB_NONE tells the requestor that it was refused.
    notify.property = property;
    xcb_send_event(m_pConnection, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(m_pConnection);
}
