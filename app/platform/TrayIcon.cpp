#include "TrayIcon.h"

#include "Utf8Cut.h"

#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <utility>

// Tells once when its window has been painted the first time, right after
// that paint has gone out, or when the wait is over.
class CTrayIcon::CFirstFrameWatch : public QObject {
public:
    CFirstFrameWatch(QWidget* window, std::function<void()> done) : m_done(std::move(done))
    {
        window->installEventFilter(this);
        m_wait.setSingleShot(true);
        QObject::connect(&m_wait, &QTimer::timeout, this, [this] { Done(); });
        m_wait.start(FIRST_FRAME_WAIT_MS);
    }

    // Never tells from now on.
    void Cancel()
    {
        m_wait.stop();
        m_done = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Queued: the paint and its flush to the server come first.
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] { Done(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Done()
    {
        m_wait.stop();
        if (m_done)
            std::exchange(m_done, nullptr)();
    }

    std::function<void()> m_done;
    QTimer m_wait;
};

CTrayIcon::CTrayIcon() = default;
CTrayIcon::~CTrayIcon()
{
    // Not inside the watch's own call here, so it goes at once: a deferred
    // delete would never come once the event loop has ended.
    m_pWaiting.reset();
    Delete();
}

QString CTrayIcon::CutTip(const QString& tip)
{
    QByteArray bytes = tip.toUtf8();
    if (bytes.size() <= TIP_BYTES)
        return tip;
    bytes.truncate(static_cast<qsizetype>(Utf8Cut(bytes.constData(), TIP_BYTES)));
    return QString::fromUtf8(bytes);
}

bool CTrayIcon::Add(const QIcon& icon, const QString& tip, std::function<void(Click click)> onActivate,
                    QObject* owner)
{
    Delete();
    m_pIcon = new QSystemTrayIcon(icon, owner);
    m_strTip = CutTip(tip);
    m_pIcon->setToolTip(m_strTip);
    QObject::connect(m_pIcon, &QSystemTrayIcon::activated, [onActivate](QSystemTrayIcon::ActivationReason reason) {
        Click click;
        if (onActivate && ClickOf(reason, &click))
            onActivate(click);
    });
    m_pIcon->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::AddAfterFirstFrame(QWidget* window, const QIcon& icon, const QString& tip,
                                   std::function<void(Click click)> onActivate)
{
    Delete();
    m_strTip = CutTip(tip);
    // Whatever tip was set in the meantime is the one the icon shows.
    m_pWaiting = std::make_unique<CFirstFrameWatch>(window, [this, window, icon, onActivate] {
        Add(icon, m_strTip, onActivate, window);
    });
}

void CTrayIcon::SetTip(const QString& tip)
{
    m_strTip = CutTip(tip);
    if (m_pIcon)
        m_pIcon->setToolTip(m_strTip);
}

void CTrayIcon::Delete()
{
    // The watch may be telling right now (its call ends here through Add):
    // silenced at once, deleted outside that call.
    if (m_pWaiting) {
        m_pWaiting->Cancel();
        m_pWaiting.release()->deleteLater();
    }
    delete m_pIcon.data();
    m_pIcon = nullptr;
}

// On X11 a double click arrives as Trigger and then DoubleClick, so the
// press of its first click comes first, as a click would.
bool CTrayIcon::ClickOf(QSystemTrayIcon::ActivationReason reason, Click* click)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:     *click = Click::LeftPress; return true;
    case QSystemTrayIcon::DoubleClick: *click = Click::LeftDoubleClick; return true;
    case QSystemTrayIcon::Context:     *click = Click::RightPress; return true;
    case QSystemTrayIcon::MiddleClick: *click = Click::MiddlePress; return true;
    default:                           return false;
    }
}
