#include "ActivationWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// A window manager handing the focus on (a dialog closed, its owner next)
// may leave it nowhere for a moment: only a loss that lasts this long counts.
const int SETTLE_MS = 150;

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

int XFocusIsOurs()
{
    xcb_connection_t* conn = Connection();
    if (!conn)
        return -1;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
    if (!reply)
        return -1;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return -1;
    if (focus == XCB_NONE)
        return 0;
    // The server gives each client a range of ids: whatever this program's
    // connection created (main window, dialogs, menus) lies in ours.
    const xcb_setup_t* setup = xcb_get_setup(conn);
    return (focus & ~setup->resource_id_mask) == setup->resource_id_base ? 1 : 0;
}

CActivationWatch::CActivationWatch(std::function<void(bool)> onChange, QObject* parent)
    : QObject(parent), m_onChange(std::move(onChange)), m_bActive(false),
      m_bQtActive(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SETTLE_MS);
    connect(&m_settle, &QTimer::timeout, this, &CActivationWatch::Settled);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        m_bQtActive = state == Qt::ApplicationActive;
        Check();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { Check(); });
    if (Connection())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

CActivationWatch::~CActivationWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void CActivationWatch::Check()
{
    const int ours = XFocusIsOurs();
    if (ours < 0) {
        Report(m_bQtActive);
        return;
    }
    if (ours) {
        m_settle.stop();
        Report(true);
    } else if (m_bActive && !m_settle.isActive()) {
        m_settle.start();
    }
}

void CActivationWatch::Settled()
{
    const int ours = XFocusIsOurs();
    Report(ours < 0 ? m_bQtActive : ours != 0);
}

void CActivationWatch::Report(bool bActive)
{
    if (bActive == m_bActive)
        return;
    m_bActive = bActive;
    m_onChange(bActive);
}

bool CActivationWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const uint8_t type = static_cast<xcb_generic_event_t*>(message)->response_type & 0x7F;
    // Asked after Qt has handled the event, never in the middle of it.
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT)
        QMetaObject::invokeMethod(this, &CActivationWatch::Check, Qt::QueuedConnection);
    return false;
}
