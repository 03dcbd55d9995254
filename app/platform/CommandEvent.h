#pragma once

#include <QCoreApplication>
#include <QEvent>

// A command number delivered to a window as a posted event, the way a menu
// item, the tray icon or the trigger key sends it. The window's event()
// hands it to its one command dispatcher.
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
