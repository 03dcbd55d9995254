// brisko-search: answers the desktop launcher's queries (KRunner, GNOME
// Shell) with Brisko's results. Started by D-Bus activation at the first
// query; it ends when idle.

#include "KRunnerAdaptor.h"
#include "SearchService.h"
#include "ShellSearchAdaptor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brisko-search"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "brisko-search: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    CKRunnerAdaptor::RegisterTypes();
    CShellSearchAdaptor::RegisterTypes();
    CSearchService service;
    new CKRunnerAdaptor(&service, &service);
    new CShellSearchAdaptor(&service, &service);
    // The object first: calls queued for the name are delivered as soon as
    // it is ours.
    if (!bus.registerObject(QStringLiteral(BRISKO_SEARCH_OBJECT_PATH), &service)) {
        std::fprintf(stderr, "brisko-search: cannot register %s\n", BRISKO_SEARCH_OBJECT_PATH);
        return 1;
    }
    if (!bus.registerService(QStringLiteral(BRISKO_SEARCH_BUS_NAME))) {
        std::fprintf(stderr, "brisko-search: %s is taken: %s\n", BRISKO_SEARCH_BUS_NAME,
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    // The session is over when its bus goes: nothing can ask any more.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), &app, SLOT(quit()));
    return app.exec();
}
