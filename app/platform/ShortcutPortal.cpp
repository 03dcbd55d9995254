#include "ShortcutPortal.h"

#include "AppScope.h"
#include "CommandEvent.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QXmlStreamReader>

#include <cstdio>
#include <unistd.h>

static_assert(IsValidAppId(BRISKO_APP_ID), "the application id must be one that GLib and D-Bus accept");

namespace {

const char* const s_service = "org.freedesktop.portal.Desktop";
const char* const s_path = "/org/freedesktop/portal/desktop";
const char* const s_shortcuts = "org.freedesktop.portal.GlobalShortcuts";
const char* const s_request = "org.freedesktop.portal.Request";
const char* const s_session = "org.freedesktop.portal.Session";
// Newer portals learn a host program's app id from this, asked before any
// other call (the first call fixes the id of a connection); 1.16 (Debian 12)
// has none and reads it from the program's systemd unit, which a program
// started from a shell lacks or shares with the terminal.
const char* const s_registry = "org.freedesktop.host.portal.Registry";
// The user's service manager, on the session bus where the user bus is the
// session bus (dbus-user-session): it starts the scope.
const char* const s_systemd = "org.freedesktop.systemd1";
const char* const s_systemdPath = "/org/freedesktop/systemd1";
const char* const s_systemdManager = "org.freedesktop.systemd1.Manager";
// A scope's job ends within milliseconds; past this the binding goes on
// without waiting for it.
const int s_scopeWaitMs = 2000;

// A D-Bus structure of a name and a value: (sa{sv}) for a shortcut (its id
// and properties) in what BindShortcuts takes and answers; (sv) and
// (sa(sv)) for StartTransientUnit's properties and auxiliary units.
template <class Value>
struct NamedValue {
    QString name;
    Value value;
};

using PortalShortcut = NamedValue<QVariantMap>;
using UnitProperty = NamedValue<QDBusVariant>;
using AuxUnit = NamedValue<QList<UnitProperty>>;

template <class Value>
QDBusArgument& operator<<(QDBusArgument& arg, const NamedValue<Value>& pair)
{
    arg.beginStructure();
    arg << pair.name << pair.value;
    arg.endStructure();
    return arg;
}

template <class Value>
const QDBusArgument& operator>>(const QDBusArgument& arg, NamedValue<Value>& pair)
{
    arg.beginStructure();
    arg >> pair.name >> pair.value;
    arg.endStructure();
    return arg;
}

QString Reason(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
        return QStringLiteral("no desktop portal on the session bus");
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
        return QStringLiteral("the desktop portal has no GlobalShortcuts");
    default:
        return error.name() + QStringLiteral(": ") + error.message();
    }
}

// The session handle comes as a string in the portal's answer; a variant
// holding an object path is taken too.
QString PathOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The interfaces that the portal's object offers, from its introspection
// data, which the portal answers without looking at who asks.
QStringList InterfacesOf(const QString& xml)
{
    QStringList interfaces;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The object's own, not its children's.
            if (depth == 2 && reader.name() == QLatin1String("interface"))
                interfaces.append(reader.attributes().value(QLatin1String("name")).toString());
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return interfaces;
}

std::string OwnCgroup()
{
    QFile file(QStringLiteral("/proc/self/cgroup"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(UnitProperty)
Q_DECLARE_METATYPE(AuxUnit)

CShortcutPortal::CShortcutPortal(QObject* parent, const QDBusConnection& bus) : QObject(parent), m_bus(bus)
{
    // A slot's argument types are looked up by name when a signal is
    // connected to it: one not used yet is not known by its name.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    qDBusRegisterMetaType<UnitProperty>();
    qDBusRegisterMetaType<QList<UnitProperty>>();
    qDBusRegisterMetaType<AuxUnit>();
    qDBusRegisterMetaType<QList<AuxUnit>>();
}

CShortcutPortal::~CShortcutPortal()
{
    // The portal would close it when our connection goes; a window that
    // closes before the program ends lets go of it at once.
    if (!m_session.isEmpty())
        m_bus.send(QDBusMessage::createMethodCall(QString::fromLatin1(s_service), m_session,
                                                  QString::fromLatin1(s_session), QStringLiteral("Close")));
}

void CShortcutPortal::Bind(const QString& appId, const QString& id, const QString& description,
                           const QString& preferredTrigger)
{
    m_appId = appId;
    m_id = id;
    m_description = description;
    m_preferredTrigger = preferredTrigger;
    if (!m_bus.isConnected()) {
        Finish(false, QStringLiteral("no session bus"));
        return;
    }
    // Plasma 5's portal binds nothing it is asked for and opens its shortcut
    // settings instead, which would greet the user at every start.
    if (qgetenv("KDE_SESSION_VERSION") == "5") {
        Finish(false, QStringLiteral("Plasma 5's portal binds no shortcut"));
        return;
    }
    // What the portal offers decides how it learns our id; any of its own
    // calls would fix the id before that.
    m_step = INSPECTING;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(s_service), QString::fromLatin1(s_path),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &CShortcutPortal::OnInspected);
}

void CShortcutPortal::OnInspected(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QString> reply = *call;
    if (reply.isError()) {
        Finish(false, Reason(reply.error()));
        return;
    }
    const QStringList interfaces = InterfacesOf(reply.value());
    if (!interfaces.contains(QLatin1String(s_shortcuts)))
        Finish(false, QStringLiteral("the desktop portal has no GlobalShortcuts"));
    else if (interfaces.contains(QLatin1String(s_registry)))
        Register();
    else
        EnterOwnScope();
}

void CShortcutPortal::Register()
{
    m_step = REGISTERING;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(s_service), QString::fromLatin1(s_path),
                                                       QString::fromLatin1(s_registry), QStringLiteral("Register"));
    call.setArguments({ m_appId, QVariantMap() });
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Refused (no launcher entry installed, say): the portal still
        // serves us under whatever id it finds, which may do.
        const QDBusPendingReply<> reply = *w;
        if (reply.isError())
            m_idProblem = QStringLiteral("the portal did not take the id %1: %2").arg(m_appId, reply.error().message());
        CreateSession();
    });
}

void CShortcutPortal::EnterOwnScope()
{
    const std::string unit = UserUnitOf(OwnCgroup());
    // Started from the launcher entry (a scope, or the autostart service),
    // the unit names us already. A service of any other name stays as it
    // is: systemd would take its main process leaving for its end.
    const bool bService = QString::fromStdString(unit).endsWith(QLatin1String(".service"));
    if (AppIdOfUnit(unit) == m_appId.toStdString() || bService) {
        CreateSession();
        return;
    }
    // Otherwise no unit (a login session's process) or another program's
    // scope (the terminal's, whose id the portal would give us).
    m_step = SCOPING;
    m_scope = QString::fromStdString(AppScopeName(m_appId.toStdString(), static_cast<long>(getpid())));
    // Its end is announced to the caller that started it; listening first
    // leaves no gap. From any sender: naming one costs a blocking lookup.
    m_bus.connect(QString(), QString::fromLatin1(s_systemdPath), QString::fromLatin1(s_systemdManager),
                  QStringLiteral("JobRemoved"), this, SLOT(OnJobRemoved(uint, QDBusObjectPath, QString, QString)));
    const QList<UnitProperty> properties {
        { QStringLiteral("PIDs"), QDBusVariant(QVariant::fromValue(QList<uint> { static_cast<uint>(getpid()) })) },
    };
    QDBusMessage call
        = QDBusMessage::createMethodCall(QString::fromLatin1(s_systemd), QString::fromLatin1(s_systemdPath),
                                         QString::fromLatin1(s_systemdManager), QStringLiteral("StartTransientUnit"));
    call.setArguments({ m_scope, QStringLiteral("fail"), QVariant::fromValue(properties),
                        QVariant::fromValue(QList<AuxUnit>()) });
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &CShortcutPortal::OnScopeStarting);
}

void CShortcutPortal::OnScopeStarting(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        ScopeDone(QStringLiteral("no scope of its own: ") + reply.error().message());
        return;
    }
    // The move happens when systemd runs the job, which JobRemoved tells.
    QTimer::singleShot(s_scopeWaitMs, this, [this] {
        if (m_step == SCOPING)
            ScopeDone(QStringLiteral("its scope %1 did not start in time").arg(m_scope));
    });
}

void CShortcutPortal::OnJobRemoved(uint, const QDBusObjectPath&, const QString& unit, const QString& result)
{
    if (m_step != SCOPING || unit != m_scope)
        return;
    ScopeDone(result == QLatin1String("done") ? QString()
                                              : QStringLiteral("its scope %1 did not start: %2").arg(m_scope, result));
}

void CShortcutPortal::ScopeDone(const QString& problem)
{
    m_bus.disconnect(QString(), QString::fromLatin1(s_systemdPath), QString::fromLatin1(s_systemdManager),
                     QStringLiteral("JobRemoved"), this, SLOT(OnJobRemoved(uint, QDBusObjectPath, QString, QString)));
    m_idProblem = problem;
    // Without it the portal may still bind, as a desktop may not need the id.
    CreateSession();
}

void CShortcutPortal::CreateSession()
{
    m_step = CREATING;
    const QString token = QStringLiteral("brisko%1").arg(++m_nRequests);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("brisko"));
    Request(QStringLiteral("CreateSession"), { options }, token);
}

void CShortcutPortal::BindShortcut()
{
    m_step = BINDING;
    const QString token = QStringLiteral("brisko%1").arg(++m_nRequests);
    QVariantMap properties;
    properties.insert(QStringLiteral("description"), m_description);
    properties.insert(QStringLiteral("preferred_trigger"), m_preferredTrigger);
    const QList<PortalShortcut> shortcuts { { m_id, properties } };
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    Request(QStringLiteral("BindShortcuts"),
            { QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString(), options },
            token);
}

void CShortcutPortal::Request(const QString& method, const QList<QVariant>& args, const QString& token)
{
    // The answer comes as a signal on a request object named after our
    // connection and the token: listening before the call leaves no gap
    // for a quick answer.
    const QString sender = m_bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath = QString::fromLatin1(s_path) + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_bus.connect(QString::fromLatin1(s_service), m_requestPath, QString::fromLatin1(s_request),
                  QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(s_service), QString::fromLatin1(s_path),
                                                       QString::fromLatin1(s_shortcuts), method);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &CShortcutPortal::OnRequestSent);
}

void CShortcutPortal::OnRequestSent(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        m_bus.disconnect(QString::fromLatin1(s_service), m_requestPath, QString::fromLatin1(s_request),
                         QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
        Finish(false, Reason(reply.error()));
        return;
    }
    // A portal older than the predictable paths names another object.
    const QString handle = reply.value().path();
    if (handle != m_requestPath) {
        m_bus.disconnect(QString::fromLatin1(s_service), m_requestPath, QString::fromLatin1(s_request),
                         QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
        m_requestPath = handle;
        m_bus.connect(QString::fromLatin1(s_service), m_requestPath, QString::fromLatin1(s_request),
                      QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
    }
}

void CShortcutPortal::OnResponse(uint response, const QVariantMap& results)
{
    m_bus.disconnect(QString::fromLatin1(s_service), m_requestPath, QString::fromLatin1(s_request),
                     QStringLiteral("Response"), this, SLOT(OnResponse(uint, QVariantMap)));
    if (m_step == CREATING) {
        m_session = response == 0 ? PathOf(results.value(QStringLiteral("session_handle"))) : QString();
        if (m_session.isEmpty()) {
            Finish(false, QStringLiteral("the desktop gave no session (response %1)").arg(response));
            return;
        }
        m_bus.connect(QString::fromLatin1(s_service), QString::fromLatin1(s_path), QString::fromLatin1(s_shortcuts),
                      QStringLiteral("Activated"), this,
                      SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        BindShortcut();
    } else if (m_step == BINDING) {
        if (response == 1) {
            Finish(false, QStringLiteral("the user did not confirm it"));
            return;
        }
        if (response != 0) {
            Finish(false, QStringLiteral("the desktop ended the request (response %1)").arg(response));
            return;
        }
        QList<PortalShortcut> bound;
        const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
        if (shortcuts.metaType() == QMetaType::fromType<QDBusArgument>())
            shortcuts.value<QDBusArgument>() >> bound;
        for (const PortalShortcut& shortcut : bound)
            if (shortcut.name == m_id) {
                Finish(true, shortcut.value.value(QStringLiteral("trigger_description")).toString());
                return;
            }
        Finish(false, QStringLiteral("the desktop bound no key for it"));
    }
}

void CShortcutPortal::OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&)
{
    if (session.path() == m_session && id == m_id && onActivated)
        onActivated();
}

void CShortcutPortal::Finish(bool bBound, const QString& text)
{
    m_step = DONE;
    if (onBound)
        onBound(bBound, bBound || m_idProblem.isEmpty() ? text : text + QStringLiteral("; ") + m_idProblem);
}

void BindPortalTrigger(QWidget* window, int nCommand)
{
    // A connection of its own: a portal fixes a connection's application id
    // at its first call, which no other part of the program must make first.
    auto* portal = new CShortcutPortal(
        window, QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("brisko-portal")));
    portal->onActivated = [window, nCommand] { PostCommand(window, nCommand); };
    portal->onBound = [](bool bBound, const QString& why) {
        static bool s_bTold = false;
        if (bBound || s_bTold)
            return;
        s_bTold = true;
        std::fprintf(stderr,
                     "brisko: F10 is not bound through the desktop (%s); set the trigger up with "
                     "'brisko --setup-trigger' or a desktop shortcut to 'brisko --instant' (README: \"A desktop "
                     "shortcut for brisko --instant\")\n",
                     why.toLocal8Bit().constData());
    };
    portal->Bind(QStringLiteral(BRISKO_APP_ID), QStringLiteral("instant"),
                 QStringLiteral("Evaluate the expression on the clipboard"), QStringLiteral("F10"));
}
