#include "TrayIcon.h"

#include "Utf8Cut.h"

#include <QSystemTrayIcon>

QString CTrayIcon::CutTip(const QString& tip)
{
    QByteArray bytes = tip.toUtf8();
    if (bytes.size() <= TIP_BYTES)
        return tip;
    bytes.truncate(static_cast<qsizetype>(Utf8Cut(bytes.constData(), TIP_BYTES)));
    return QString::fromUtf8(bytes);
}

bool CTrayIcon::Add(const QIcon& icon, const QString& tip, std::function<void(Click click)> onActivate)
{
    Delete();
    m_pIcon = new QSystemTrayIcon(icon);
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

void CTrayIcon::SetTip(const QString& tip)
{
    m_strTip = CutTip(tip);
    if (m_pIcon)
        m_pIcon->setToolTip(m_strTip);
}

void CTrayIcon::Delete()
{
    delete m_pIcon;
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
