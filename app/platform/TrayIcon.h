#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QWidget;

// The notification-area icon: Add, SetTip, Delete and an activation callback
// that reports what the user did to it.
class CTrayIcon {
public:
    enum class Click { LeftPress, LeftDoubleClick, RightPress, MiddlePress };
    static const int TIP_BYTES = 63;   // the longest tooltip shown

    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Shows the icon; false when the desktop has no notification area now.
    // The icon is kept even then: it docks as soon as a host appears.
    // owner, when given, holds the icon among its children.
    bool Add(const QIcon& icon, const QString& tip, std::function<void(Click click)> onActivate,
             QObject* owner = nullptr);
    // Add, but the icon itself is made right after window's first frame
    // has gone out, or after FIRST_FRAME_WAIT_MS should window not be
    // painted by then: making it asks the session bus and the tray host for
    // several ms that the first frame need not wait for. The tip is kept
    // from now on, and SetTip meanwhile changes the one the icon will show.
    // The icon is one of window's children.
    void AddAfterFirstFrame(QWidget* window, const QIcon& icon, const QString& tip,
                            std::function<void(Click click)> onActivate);
    static const int FIRST_FRAME_WAIT_MS = 100;
    // The click that the desktop's reason stands for; false for a reason
    // that is none of them.
    static bool ClickOf(QSystemTrayIcon::ActivationReason reason, Click* click);
    void SetTip(const QString& tip);
    void Delete();

    QString GetTip() const { return m_strTip; }
    // Whether the icon has been made (it may still wait for a host).
    bool IsAdded() const { return m_pIcon != nullptr; }

    // tip cut to at most TIP_BYTES bytes of UTF-8, never inside a character.
    static QString CutTip(const QString& tip);

private:
    class CFirstFrameWatch;

    QPointer<QSystemTrayIcon> m_pIcon;   // gone with its owner, should that go first
    QString m_strTip;
    std::unique_ptr<CFirstFrameWatch> m_pWaiting;   // an icon waiting for the first frame
};
