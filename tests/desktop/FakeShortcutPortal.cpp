// A stand-in for the desktop's portal on the session bus, for sessions whose
// own portal binds nothing headless: org.freedesktop.portal.Desktop with
// GlobalShortcuts, answering as the documented interface says (a Request's
// Response after each call), and knowing its callers as a real portal does.
// A connection's application id is fixed at its first call to the portal:
// the one it registered, or else the one the name of the caller's systemd
// unit gives (the caller's process from GetConnectionUnixProcessID, its
// unit from /proc/PID/cgroup, read with the portal's own patterns).
// BindShortcuts binds only for a caller whose id is a valid application id;
// any other gets success with no shortcut, as xdg-desktop-portal 1.16 gives
// a program it knows no id for.
// It prints "ready", then one line for each call, and emits Activated (then
// Deactivated) for the session's shortcut when
// org.brisko.test.FakePortal.Activate(s id) is called on it.
// Usage: fake_shortcut_portal registry|scope|bare
//   registry: a portal with the host registry (1.18 and later):
//     Register(id) must come before any other call of the connection, and
//     <id>.desktop must be a launcher entry under $XDG_DATA_HOME or
//     $XDG_DATA_DIRS;
//   scope: a portal without it (1.16), with a stand-in systemd user manager
//     beside it (org.freedesktop.systemd1) whose StartTransientUnit puts the
//     caller's own processes into a scope. It cannot move them between
//     cgroups; what it records counts as the process's unit from the moment
//     it reports the job done (JobRemoved), a little after its answer, as
//     systemd runs a job after queuing it;
//   bare: the same portal with no systemd user manager of its own.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

const char* const s_path = "/org/freedesktop/portal/desktop";
const char* const s_shortcuts = "org.freedesktop.portal.GlobalShortcuts";
const char* const s_registry = "org.freedesktop.host.portal.Registry";
const char* const s_systemdPath = "/org/freedesktop/systemd1";
const char* const s_systemdManager = "org.freedesktop.systemd1.Manager";
// How long the stand-in's job takes between its answer and JobRemoved.
const int s_jobMs = 100;

struct Shortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& arg, const Shortcut& shortcut)
{
    arg.beginStructure();
    arg << shortcut.id << shortcut.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Shortcut& shortcut)
{
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.properties;
    arg.endStructure();
    return arg;
}

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A caller's unique name as the portal's object paths spell it.
QString PathPart(const QString& sender)
{
    return sender.mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// GLib's g_application_id_is_valid: a D-Bus well-known name.
bool IsValidAppId(const QString& id)
{
    static const QRegularExpression s_name(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return id.size() <= 255 && s_name.match(id).hasMatch();
}

// Whether g_desktop_app_info_new("<id>.desktop") would find a launcher
// entry: the first file of that name among the data directories, with a
// [Desktop Entry] of Type=Application.
bool HasLauncherEntry(const QString& id)
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : (QStringList { home } + dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))) {
        QFile file(dir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool bInEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                bInEntry = line == QLatin1String("[Desktop Entry]");
            else if (bInEntry && line == QLatin1String("Type=Application"))
                return true;
        }
        return false;
    }
    return false;
}

// The portal's reading of a unit's name (xdg-desktop-portal's
// _xdp_parse_app_id_from_unit_name, the same patterns), unescaped.
QString AppIdOfUnit(const QString& unit)
{
    static const QRegularExpression s_scope(
        QStringLiteral("^app-(?:[[:alnum:]]+\\-)?(.+?)(?:\\-[[:alnum:]]*)(?:\\.scope|\\.slice)$"));
    static const QRegularExpression s_service(
        QStringLiteral("^app-(?:[[:alnum:]]+\\-)?(.+?)(?:@[[:alnum:]]*|\\-autostart)?\\.service$"));
    QRegularExpressionMatch match = s_scope.match(unit);
    if (!match.hasMatch())
        match = s_service.match(unit);
    if (!match.hasMatch())
        return QString();
    QString id = match.captured(1);
    static const QRegularExpression s_escape(QStringLiteral("\\\\x([0-9a-fA-F]{2})"));
    for (QRegularExpressionMatch e = s_escape.match(id); e.hasMatch(); e = s_escape.match(id))
        id.replace(e.capturedStart(), 4, QChar(e.captured(1).toInt(nullptr, 16)));
    return id;
}

// What sd_pid_get_user_unit gives for a process: the first unit below the
// user's manager in systemd's hierarchy that is not a slice.
QString UserUnitOf(uint pid)
{
    QFile file(QStringLiteral("/proc/%1/cgroup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString cgroup = QString::fromUtf8(file.readAll());
    static const QRegularExpression s_named(QStringLiteral("^\\d+:name=systemd:(.*)$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression s_unified(QStringLiteral("^0::(.*)$"), QRegularExpression::MultilineOption);
    QRegularExpressionMatch path = s_named.match(cgroup);
    if (!path.hasMatch())
        path = s_unified.match(cgroup);
    static const QRegularExpression s_unit(
        QStringLiteral("^/(?:[^/]+\\.slice/)*user@[^/]+\\.service/(?:[^/]+\\.slice/)*([^/]+)"));
    const QRegularExpressionMatch unit = s_unit.match(path.captured(1));
    return unit.hasMatch() ? unit.captured(1) : QString();
}

uint OwnerOf(uint pid)
{
    return QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId();
}

} // namespace

Q_DECLARE_METATYPE(Shortcut)

// The user's service manager as far as the portal's reading of its callers
// goes: the units it has put processes in.
class FakeSystemd : public QDBusVirtualObject {
public:
    explicit FakeSystemd(QDBusConnection bus) : m_bus(bus) {}

    // The unit process pid counts as running in.
    QString UnitOf(uint pid) const { return m_moved.value(pid, UserUnitOf(pid)); }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"StartTransientUnit\">"
                              "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"a(sv)\" direction=\"in\"/><arg type=\"a(sa(sv))\" direction=\"in\"/>"
                              "<arg type=\"o\" direction=\"out\"/></method>"
                              "<signal name=\"JobRemoved\"><arg type=\"u\"/><arg type=\"o\"/><arg type=\"s\"/>"
                              "<arg type=\"s\"/></signal></interface>")
            .arg(QLatin1String(s_systemdManager));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.interface() != QLatin1String(s_systemdManager)
            || message.member() != QLatin1String("StartTransientUnit"))
            return false;
        // What systemd checks before it queues the job.
        if (message.signature() != QLatin1String("ssa(sv)a(sa(sv))"))
            return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                          QStringLiteral("signature ") + message.signature());
        const QList<QVariant> args = message.arguments();
        const QString name = args[0].toString();
        const QString mode = args[1].toString();
        static const QRegularExpression s_scopeName(QStringLiteral("^[A-Za-z0-9:_.\\\\-]+\\.scope$"));
        if (!s_scopeName.match(name).hasMatch() || name.size() > 255)
            return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                          QStringLiteral("not a scope's name: ") + name);
        static const QStringList s_modes { QStringLiteral("fail"),
                                           QStringLiteral("replace"),
                                           QStringLiteral("replace-irreversibly"),
                                           QStringLiteral("isolate"),
                                           QStringLiteral("ignore-dependencies"),
                                           QStringLiteral("ignore-requirements") };
        if (!s_modes.contains(mode))
            return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                          QStringLiteral("mode ") + mode);
        if (m_moved.values().contains(name))
            return Refuse(message, QStringLiteral("org.freedesktop.systemd1.UnitExists"),
                          QStringLiteral("Unit %1 was already loaded or has a fragment file.").arg(name));
        QList<uint> pids;
        const QDBusArgument properties = args[2].value<QDBusArgument>();
        properties.beginArray();
        while (!properties.atEnd()) {
            QString property;
            QDBusVariant value;
            properties.beginStructure();
            properties >> property >> value;
            properties.endStructure();
            if (property != QLatin1String("PIDs"))
                continue;
            const QDBusArgument list = value.variant().value<QDBusArgument>();
            if (list.currentSignature() != QLatin1String("au"))
                return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                              QStringLiteral("PIDs of type ") + list.currentSignature());
            list >> pids;
        }
        properties.endArray();
        if (pids.isEmpty())
            return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                          QStringLiteral("Scope has no PIDs."));
        // The user's manager moves the user's own processes only.
        const uint caller = m_bus.interface()->servicePid(message.service());
        for (const uint pid : pids)
            if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) || OwnerOf(pid) != OwnerOf(caller))
                return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                              QStringLiteral("process %1 is not the caller's user's").arg(pid));
        const uint job = ++m_nJobs;
        const QDBusObjectPath jobPath(QStringLiteral("/org/freedesktop/systemd1/job/%1").arg(job));
        QStringList said;
        for (const uint pid : pids)
            said.append(QString::number(pid));
        Say(QStringLiteral("StartTransientUnit %1 %2 PIDs=%3 caller=%4")
                .arg(name, mode, said.join(QLatin1Char(',')), QString::number(caller)));
        m_bus.send(message.createReply(QVariant::fromValue(jobPath)));
        QTimer::singleShot(s_jobMs, [this, job, jobPath, name, pids] {
            for (const uint pid : pids)
                m_moved.insert(pid, name);
            QDBusMessage removed = QDBusMessage::createSignal(QString::fromLatin1(s_systemdPath),
                                                              QString::fromLatin1(s_systemdManager),
                                                              QStringLiteral("JobRemoved"));
            removed << job << QVariant::fromValue(jobPath) << name << QStringLiteral("done");
            m_bus.send(removed);
        });
        return true;
    }

private:
    bool Refuse(const QDBusMessage& message, const QString& error, const QString& text)
    {
        Say(QStringLiteral("StartTransientUnit refused: ") + text);
        m_bus.send(message.createErrorReply(error, text));
        return true;
    }

    QDBusConnection m_bus;
    QHash<uint, QString> m_moved;
    uint m_nJobs = 0;
};

class FakePortal : public QDBusVirtualObject {
public:
    FakePortal(QDBusConnection bus, bool bRegistry, const FakeSystemd& systemd)
        : m_bus(bus), m_bRegistry(bRegistry), m_systemd(systemd)
    {
    }

    // What the object offers: a client may look before it calls.
    QString introspect(const QString& path) const override
    {
        if (path != QLatin1String(s_path))
            return QString();
        QString xml = QStringLiteral("<interface name=\"%1\"><method name=\"CreateSession\"/>"
                                     "<method name=\"BindShortcuts\"/><signal name=\"Activated\"/></interface>")
                          .arg(QLatin1String(s_shortcuts));
        if (m_bRegistry)
            xml += QStringLiteral("<interface name=\"%1\"><method name=\"Register\">"
                                  "<arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
                                  "</method></interface>")
                       .arg(QLatin1String(s_registry));
        return xml;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (interface == QLatin1String(s_registry) && !m_bRegistry) {
            m_bus.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                QStringLiteral("No such interface \"%1\" on object at path %2").arg(interface, message.path())));
            return true;
        }
        if (interface == QLatin1String(s_registry) && member == QLatin1String("Register") && args.size() == 2) {
            const QString id = args[0].toString();
            Say(QStringLiteral("Register ") + id);
            if (m_appIds.contains(message.service()))
                return Refuse(message, QStringLiteral("org.freedesktop.portal.Error.Failed"),
                              QStringLiteral("Connection already associated with an application ID"));
            // The portal itself only looks for the launcher entry; desktops
            // that bind shortcuts want the id to be valid as well.
            if (!IsValidAppId(id))
                return Refuse(message, QStringLiteral("org.freedesktop.portal.Error.InvalidArgument"),
                              QStringLiteral("not a valid application id: ") + id);
            if (!HasLauncherEntry(id))
                return Refuse(message, QStringLiteral("org.freedesktop.portal.Error.Failed"),
                              QStringLiteral("Could not register app ID: App info not found for '%1'").arg(id));
            m_appIds.insert(message.service(), id);
            m_bus.send(message.createReply());
            return true;
        }
        if (interface == QLatin1String(s_shortcuts) && member == QLatin1String("CreateSession") && args.size() == 1) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args[0]);
            const QString session = QString::fromLatin1(s_path) + QStringLiteral("/session/")
                + PathPart(message.service()) + QLatin1Char('/')
                + options.value(QStringLiteral("session_handle_token")).toString();
            const QString appId = AppIdOf(message.service());
            m_sessions.insert(session, { appId, {} });
            Say(QStringLiteral("CreateSession app_id=") + appId);
            Answer(message, options, { { QStringLiteral("session_handle"), session } });
            return true;
        }
        if (interface == QLatin1String(s_shortcuts) && member == QLatin1String("BindShortcuts") && args.size() == 4) {
            const QString path = args[0].value<QDBusObjectPath>().path();
            if (!m_sessions.contains(path))
                return Refuse(message, QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                              QStringLiteral("no session ") + path);
            Session& session = m_sessions[path];
            QList<Shortcut> asked;
            args[1].value<QDBusArgument>() >> asked;
            QList<Shortcut> bound;
            for (const Shortcut& shortcut : asked) {
                const QString description = shortcut.properties.value(QStringLiteral("description")).toString();
                const QString trigger = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                Say(QStringLiteral("BindShortcuts %1 description=%2 preferred_trigger=%3")
                        .arg(shortcut.id, description, trigger));
                if (IsValidAppId(session.appId))
                    bound.append({ shortcut.id,
                                   { { QStringLiteral("description"), description },
                                     { QStringLiteral("trigger_description"), trigger } } });
            }
            session.bound = bound;
            Answer(message, qdbus_cast<QVariantMap>(args[3]),
                   { { QStringLiteral("shortcuts"), QVariant::fromValue(bound) } });
            return true;
        }
        if (interface == QLatin1String("org.freedesktop.portal.Session") && member == QLatin1String("Close")) {
            Say(QStringLiteral("Close"));
            m_bus.send(message.createReply());
            return true;
        }
        if (interface == QLatin1String("org.brisko.test.FakePortal") && member == QLatin1String("Activate")
            && args.size() == 1) {
            const QString id = args[0].toString();
            const qulonglong now = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch());
            int nSessions = 0;
            for (auto session = m_sessions.cbegin(); session != m_sessions.cend(); ++session) {
                bool bBound = false;
                for (const Shortcut& shortcut : session->bound)
                    bBound = bBound || shortcut.id == id;
                if (!bBound)
                    continue;
                ++nSessions;
                for (const char* signal : { "Activated", "Deactivated" }) {
                    QDBusMessage s = QDBusMessage::createSignal(
                        QString::fromLatin1(s_path), QString::fromLatin1(s_shortcuts), QString::fromLatin1(signal));
                    s << QVariant::fromValue(QDBusObjectPath(session.key())) << id << now << QVariantMap();
                    m_bus.send(s);
                }
            }
            if (nSessions == 0)
                return Refuse(message, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                              QStringLiteral("not bound: ") + id);
            Say(QStringLiteral("Activate ") + id);
            m_bus.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    // A caller's id, fixed at its first call: registered, or read from the
    // unit its process runs in.
    QString AppIdOf(const QString& sender)
    {
        if (!m_appIds.contains(sender))
            m_appIds.insert(sender, AppIdOfUnit(m_systemd.UnitOf(m_bus.interface()->servicePid(sender))));
        return m_appIds.value(sender);
    }

    bool Refuse(const QDBusMessage& message, const QString& error, const QString& text)
    {
        Say(QStringLiteral("refused: ") + text);
        m_bus.send(message.createErrorReply(error, text));
        return true;
    }

    // The call returns its request's handle; the Response follows, as from
    // a portal that asked the user.
    void Answer(const QDBusMessage& message, const QVariantMap& options, const QVariantMap& results)
    {
        const QString request = QString::fromLatin1(s_path) + QStringLiteral("/request/") + PathPart(message.service())
            + QLatin1Char('/') + options.value(QStringLiteral("handle_token")).toString();
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QTimer::singleShot(0, [this, request, results] {
            QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                               QStringLiteral("Response"));
            response << 0u << results;
            m_bus.send(response);
        });
    }

    struct Session {
        QString appId;
        QList<Shortcut> bound;
    };

    QDBusConnection m_bus;
    bool m_bRegistry;
    const FakeSystemd& m_systemd;
    QHash<QString, QString> m_appIds;     // by unique name
    QHash<QString, Session> m_sessions;   // by object path
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc == 2 ? QString::fromLatin1(argv[1]) : QString();
    if (mode != QLatin1String("registry") && mode != QLatin1String("scope") && mode != QLatin1String("bare")) {
        std::fprintf(stderr, "usage: fake_shortcut_portal registry|scope|bare\n");
        return 2;
    }
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeSystemd systemd(bus);
    FakePortal portal(bus, mode == QLatin1String("registry"), systemd);
    bool ok = bus.registerVirtualObject(QString::fromLatin1(s_path), &portal, QDBusConnection::SubPath)
        && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    if (ok && mode == QLatin1String("scope"))
        ok = bus.registerVirtualObject(QString::fromLatin1(s_systemdPath), &systemd)
            && bus.registerService(QStringLiteral("org.freedesktop.systemd1"));
    if (!ok) {
        std::fprintf(stderr, "fake_shortcut_portal: %s\n", bus.lastError().message().toUtf8().constData());
        return 1;
    }
    Say(QStringLiteral("ready"));
    return app.exec();
}
