#pragma once

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>

// The notification-area icon: Add, SetTip, Delete and an activation callback
// that reports what the user did to it.
class CTrayIcon {
public:
    enum class Click { LeftPress, LeftDoubleClick, RightPress, MiddlePress };
    static const int TIP_BYTES = 63;   // the longest tooltip shown

    CTrayIcon() = default;
    ~CTrayIcon() { Delete(); }
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Shows the icon; false when the desktop has no notification area now.
    // The icon is kept even then: it docks as soon as a host appears.
    bool Add(const QIcon& icon, const QString& tip, std::function<void(Click click)> onActivate);
    // The click that the desktop's reason stands for; false for a reason
    // that is none of them.
    static bool ClickOf(QSystemTrayIcon::ActivationReason reason, Click* click);
    void SetTip(const QString& tip);
    void Delete();

    QString GetTip() const { return m_strTip; }

    // tip cut to at most TIP_BYTES bytes of UTF-8, never inside a character.
    static QString CutTip(const QString& tip);

private:
    QSystemTrayIcon* m_pIcon = nullptr;
    QString m_strTip;
};
