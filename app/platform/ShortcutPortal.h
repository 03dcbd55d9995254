#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusObjectPath;
class QDBusPendingCallWatcher;
class QWidget;

// One shortcut bound through the desktop's GlobalShortcuts portal: the way a
// Wayland desktop gives a program a key that works whatever window has the
// focus. The desktop asks the user to confirm the key (or choose another)
// and then reports each press as Activated on the session bus.
class CShortcutPortal : public QObject {
    Q_OBJECT
public:
    explicit CShortcutPortal(QObject* parent = nullptr,
                             const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~CShortcutPortal() override;

    // Starts binding shortcut id for the program whose launcher entry is
    // appId.desktop; the outcome arrives later through onBound. A user who
    // never answers the desktop's question leaves it pending. The portal
    // learns appId before the first call that it answers: registered where
    // it has the host registry, else from a systemd scope named after it,
    // which this process moves into unless its unit names appId already.
    // Nothing here waits for an answer.
    void Bind(const QString& appId, const QString& id, const QString& description, const QString& preferredTrigger);

    // bBound with the key as the desktop names it (may be empty), or false
    // with why nothing was bound.
    std::function<void(bool bBound, const QString& text)> onBound;
    // Each press of the shortcut, from the moment the session exists: a key
    // the user assigns later in the desktop's settings arrives here too.
    std::function<void()> onActivated;

private Q_SLOTS:
    void OnResponse(uint response, const QVariantMap& results);
    void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void OnJobRemoved(uint job, const QDBusObjectPath& path, const QString& unit, const QString& result);

private:
    enum Step { IDLE, INSPECTING, REGISTERING, SCOPING, CREATING, BINDING, DONE };

    void OnInspected(QDBusPendingCallWatcher* call);
    void Register();
    void EnterOwnScope();
    void OnScopeStarting(QDBusPendingCallWatcher* call);
    void ScopeDone(const QString& problem);
    void CreateSession();
    void BindShortcut();
    // Calls method of the portal; its Response comes to OnResponse.
    void Request(const QString& method, const QList<QVariant>& args, const QString& token);
    void OnRequestSent(QDBusPendingCallWatcher* call);
    void Finish(bool bBound, const QString& text);

    QDBusConnection m_bus;
    Step m_step = IDLE;
    QString m_appId;
    QString m_scope;         // the unit asked for, until it has started
    QString m_idProblem;     // why the portal may not know appId, for a failure's text
    QString m_id;
    QString m_description;
    QString m_preferredTrigger;
    QString m_requestPath;   // whose Response is awaited
    QString m_session;       // the portal's session, once it exists
    int m_nRequests = 0;     // for the handle tokens
};

// The trigger command through the portal, for a Wayland session: each
// activation posts nCommand to window, as the key grab does on X11. Where
// nothing gets bound (no portal, no GlobalShortcuts in it, no key given),
// one line on standard error says how else to set the trigger up.
void BindPortalTrigger(QWidget* window, int nCommand);
