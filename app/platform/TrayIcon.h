#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QSystemTrayIcon;

// The notification-area icon: Add, SetTip, Delete and an activation callback
// that reports the mouse action as the low bits of a mouse message.
class CTrayIcon {
public:
    // The mouse actions reported, numbered as the handlers expect them.
    enum { MOUSE_MOVE = 0, LBUTTON_DOWN = 1, LBUTTON_DBLCLK = 3, RBUTTON_DOWN = 4, MBUTTON_DOWN = 7 };
    static const int TIP_BYTES = 63;   // the longest tooltip shown

    CTrayIcon() = default;
    ~CTrayIcon() { Delete(); }
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Shows the icon; false when the desktop has no notification area now.
    // The icon is kept even then: it docks as soon as a host appears.
    bool Add(const QIcon& icon, const QString& tip, std::function<void(int nMouseMsg)> onActivate);
    void SetTip(const QString& tip);
    void Delete();

    bool IsAdded() const { return m_pIcon != nullptr; }
    QString GetTip() const { return m_strTip; }

    // tip cut to at most TIP_BYTES bytes of UTF-8, never inside a character.
    static QString CutTip(const QString& tip);

private:
    QSystemTrayIcon* m_pIcon = nullptr;
    QString m_strTip;
};
