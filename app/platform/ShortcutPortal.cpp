#include "ShortcutPortal.h"

#include "CommandEvent.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QWidget>

#include <cstdio>

namespace {

const char* const s_service = "org.freedesktop.portal.Desktop";
const char* const s_path = "/org/freedesktop/portal/desktop";
const char* const s_shortcuts = "org.freedesktop.portal.GlobalShortcuts";
const char* const s_request = "org.freedesktop.portal.Request";
const char* const s_session = "org.freedesktop.portal.Session";
// Newer portals learn a host program's app id only from this, asked before
// any other call; 1.16 (Debian 12) has none and takes it from the program's
// systemd scope, which a program started from a shell or autostart lacks.
const char* const s_registry = "org.freedesktop.host.portal.Registry";

// One entry of the a(sa{sv}) lists that BindShortcuts takes and answers.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& shortcut)
{
    arg.beginStructure();
    arg << shortcut.id << shortcut.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& shortcut)
{
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.properties;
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

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

CShortcutPortal::CShortcutPortal(QObject* parent, const QDBusConnection& bus) : QObject(parent), m_bus(bus)
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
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
    m_step = CREATING;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(s_service), QString::fromLatin1(s_path),
                                                       QString::fromLatin1(s_registry), QStringLiteral("Register"));
    call.setArguments({ appId, QVariantMap() });
    // Whatever it answers, the session is asked for next: a portal without
    // the registry still serves a program it cannot name.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        CreateSession();
    });
}

void CShortcutPortal::CreateSession()
{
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
            if (shortcut.id == m_id) {
                Finish(true, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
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
        onBound(bBound, text);
}

void BindPortalTrigger(QWidget* window, int nCommand)
{
    auto* portal = new CShortcutPortal(window);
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
