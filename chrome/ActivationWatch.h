#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <functional>

// Whether the X server's keyboard focus lies in a window of this program:
// 1 yes, 0 no, -1 cannot tell (not on X, or the focus follows the pointer).
int XFocusIsOurs();

// Tells whether the program is the active application, as the X server's
// keyboard focus has it. Qt's own application state cannot be trusted for
// that: a popup menu makes it active without taking the X focus, and
// nothing makes it inactive again when the menu closes. So every hint that
// the focus may have moved (an X FocusIn or FocusOut, a change of Qt's
// state or focus window) asks the server. Off X, Qt's state is all there is.
class CActivationWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // onChange(active) runs at each change of the answer.
    explicit CActivationWatch(std::function<void(bool)> onChange, QObject* parent = nullptr);
    ~CActivationWatch() override;

    // Asks again now and reports a change.
    void Check();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Report(bool bActive);
    void Settled();

    std::function<void(bool)> m_onChange;
    bool m_bActive;
    bool m_bQtActive;      // Qt's last word, for when the server cannot be asked
    QTimer m_settle;       // the focus leaving us, asked once more before it counts
};
