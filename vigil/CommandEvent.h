#pragma once

#include <QCoreApplication>
#include <QEvent>

// A command number delivered to a window as a posted event, the way the
// trigger key sends it; the window's own menus and tray post it the same
// way. It lives with the trigger, the lowest layer that sends one, so the
// trigger needs nothing of the application. The window's event() hands it
// to its one command dispatcher.
class CommandEvent : public QEvent {
public:
    static QEvent::Type EventType()
    {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }

    explicit CommandEvent(int nID) : QEvent(EventType()), m_nID(nID) {}
    int Id() const { return m_nID; }

private:
    int m_nID;
};

inline void PostCommand(QObject* target, int nID)
{
    QCoreApplication::postEvent(target, new CommandEvent(nID));
}
