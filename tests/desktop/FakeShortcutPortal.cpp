// A stand-in for the desktop's portal on the session bus, for sessions whose
// own portal binds nothing headless: org.freedesktop.portal.Desktop with
// GlobalShortcuts and the host registry, answering as the documented
// interface says (a Request's Response after each call). It prints "ready",
// then one line for each call, and emits Activated (then Deactivated) for
// the session's shortcut when org.brisko.test.FakePortal.Activate(s id) is
// called on it.
// Usage: fake_shortcut_portal bind|none
//   bind: BindShortcuts binds what it is given, at its preferred trigger;
//   none: it answers success with no shortcut, as Plasma 5.27's portal does.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

namespace {

const char* const s_path = "/org/freedesktop/portal/desktop";
const char* const s_shortcuts = "org.freedesktop.portal.GlobalShortcuts";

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

} // namespace

Q_DECLARE_METATYPE(Shortcut)

class FakePortal : public QDBusVirtualObject {
public:
    FakePortal(QDBusConnection bus, bool bBind) : m_bus(bus), m_bBind(bBind) {}

    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (interface == QLatin1String("org.freedesktop.host.portal.Registry") && member == QLatin1String("Register")
            && !args.isEmpty()) {
            Say(QStringLiteral("Register ") + args[0].toString());
            m_bus.send(message.createReply());
            return true;
        }
        if (interface == QLatin1String(s_shortcuts) && member == QLatin1String("CreateSession") && args.size() == 1) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args[0]);
            m_session = QString::fromLatin1(s_path) + QStringLiteral("/session/") + PathPart(message.service())
                + QLatin1Char('/') + options.value(QStringLiteral("session_handle_token")).toString();
            Say(QStringLiteral("CreateSession"));
            Answer(message, options, { { QStringLiteral("session_handle"), m_session } });
            return true;
        }
        if (interface == QLatin1String(s_shortcuts) && member == QLatin1String("BindShortcuts") && args.size() == 4) {
            QList<Shortcut> asked;
            args[1].value<QDBusArgument>() >> asked;
            QList<Shortcut> bound;
            for (const Shortcut& shortcut : asked) {
                const QString description = shortcut.properties.value(QStringLiteral("description")).toString();
                const QString trigger = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                Say(QStringLiteral("BindShortcuts %1 description=%2 preferred_trigger=%3")
                        .arg(shortcut.id, description, trigger));
                if (m_bBind)
                    bound.append({ shortcut.id,
                                   { { QStringLiteral("description"), description },
                                     { QStringLiteral("trigger_description"), trigger } } });
            }
            m_bound = bound;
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
            bool bKnown = false;
            for (const Shortcut& shortcut : m_bound)
                bKnown = bKnown || shortcut.id == id;
            if (!bKnown) {
                m_bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not bound: ") + id));
                return true;
            }
            const qulonglong now = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch());
            for (const char* signal : { "Activated", "Deactivated" }) {
                QDBusMessage s = QDBusMessage::createSignal(QString::fromLatin1(s_path), QString::fromLatin1(s_shortcuts),
                                                            QString::fromLatin1(signal));
                s << QVariant::fromValue(QDBusObjectPath(m_session)) << id << now << QVariantMap();
                m_bus.send(s);
            }
            Say(QStringLiteral("Activate ") + id);
            m_bus.send(message.createReply());
            return true;
        }
        return false;
    }

private:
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

    QDBusConnection m_bus;
    bool m_bBind;
    QString m_session;
    QList<Shortcut> m_bound;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc == 2 ? QString::fromLatin1(argv[1]) : QString();
    if (mode != QLatin1String("bind") && mode != QLatin1String("none")) {
        std::fprintf(stderr, "usage: fake_shortcut_portal bind|none\n");
        return 2;
    }
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakePortal portal(bus, mode == QLatin1String("bind"));
    // The sessions' objects are below the portal's own.
    if (!bus.registerVirtualObject(QString::fromLatin1(s_path), &portal, QDBusConnection::SubPath)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_shortcut_portal: %s\n", bus.lastError().message().toUtf8().constData());
        return 1;
    }
    Say(QStringLiteral("ready"));
    return app.exec();
}
