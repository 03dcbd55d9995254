// How fast a GNOME Shell search provider answers, measured as the shell
// asks: one connection that stays, GetInitialResultSet for the terms and
// GetResultMetas for the ids it gives, beside a Peer.Ping to the same
// process, which is the bus's own round trip. Any provider: Brisko's, or
// another calculator's for comparison (bench/search_latency.sh).
// Usage: brisko_search_latency NAME PATH CALLS TERM...
//        brisko_search_latency --first NAME PATH TERM...
//   --first: one GetInitialResultSet on a bus where NAME is not yet owned,
//   so that D-Bus starts the provider: the first answer, start included.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char s_provider[] = "org.gnome.Shell.SearchProvider2";

struct Figures {
    std::vector<double> us;
    void Print(const char* what)
    {
        std::sort(us.begin(), us.end());
        const auto at = [this](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
        std::printf("  %-28s median %8.1f us   p95 %8.1f us   (%zu calls)\n", what, at(0.5), at(0.95), us.size());
    }
};

// One call, timed from its sending to its reply; false on an error reply.
bool Timed(QDBusConnection& bus, const QDBusMessage& call, QDBusMessage* reply, double* us)
{
    QElapsedTimer clock;
    clock.start();
    *reply = bus.call(call, QDBus::Block, 10000);
    *us = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
    return reply->type() == QDBusMessage::ReplyMessage;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<QList<QVariantMap>>();
    QStringList args = app.arguments().mid(1);
    const bool first = !args.isEmpty() && args[0] == QStringLiteral("--first");
    if (first)
        args.removeFirst();
    if (args.size() < (first ? 3 : 4)) {
        std::fputs("usage: brisko_search_latency [--first] NAME PATH [CALLS] TERM...\n", stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    const QString path = args.takeFirst();
    const int calls = first ? 1 : args.takeFirst().toInt();
    const QStringList terms = args;
    QDBusConnection bus = QDBusConnection::sessionBus();

    QDBusMessage initial = QDBusMessage::createMethodCall(name, path, s_provider, "GetInitialResultSet");
    initial << terms;
    QDBusMessage reply;
    double us = 0;
    if (first) {
        if (!Timed(bus, initial, &reply, &us)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(reply.errorMessage()));
            return 1;
        }
        std::printf("%.2f\n", us / 1000.0);
        return 0;
    }

    QDBusMessage ping = QDBusMessage::createMethodCall(name, path, "org.freedesktop.DBus.Peer", "Ping");
    Figures pings, initials, metas, pairs;
    QString shown;
    // The first rounds warm the caches of both sides and are not counted.
    const int warm = 20;
    for (int i = 0; i < warm + calls; ++i) {
        double tPing = 0, tInitial = 0, tMetas = 0;
        if (!Timed(bus, ping, &reply, &tPing) || !Timed(bus, initial, &reply, &tInitial)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(reply.errorMessage()));
            return 1;
        }
        const QStringList ids = reply.arguments().value(0).toStringList();
        QDBusMessage meta = QDBusMessage::createMethodCall(name, path, s_provider, "GetResultMetas");
        meta << ids;
        if (!Timed(bus, meta, &reply, &tMetas)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(reply.errorMessage()));
            return 1;
        }
        if (i < warm)
            continue;
        const QList<QVariantMap> got = qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
        shown = got.isEmpty() ? QStringLiteral("(no result)") : got[0].value("name").toString();
        pings.us.push_back(tPing);
        initials.us.push_back(tInitial);
        metas.us.push_back(tMetas);
        pairs.us.push_back(tInitial + tMetas);
    }
    std::printf("%s, terms %s -> %s\n", qPrintable(name), qPrintable(terms.join(QLatin1Char(' '))), qPrintable(shown));
    pings.Print("Peer.Ping (the bus)");
    initials.Print("GetInitialResultSet");
    metas.Print("GetResultMetas");
    pairs.Print("both, as the shell asks");
    return 0;
}
