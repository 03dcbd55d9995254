// Clipboard requests while the owner trickles: an X client that answers by
// INCR and sends two bytes every 900 ms without end (fake_clipboard_owner
// trickle). Ten requests 300 ms apart while it owns the clipboard, then
// xclip takes it over and five more follow. Each request is made as the
// window makes a trigger's (one requester, so repeats that wait together
// count once). Prints, for each, when it was made, when its outcome came
// and the wait, and the outcome: the text or "no text"; one that a later
// request replaced while it waited has that one's.
//   brisko_clip_trickle PATH/TO/fake_clipboard_owner [TEXT]
// Run under a real X server (bench/clip_trickle.sh starts Xvfb).
#include "Clipboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

const int INSTANT = 102;      // the window's trigger command
const int DURING = 10;        // requests while the owner trickles
const int AFTER = 5;          // requests once xclip owns the clipboard
const int INTERVAL_MS = 300;

struct Row {
    qint64 askedMs = -1;
    qint64 endedMs = -1;
    bool text = false;
    QByteArray value;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/fake_clipboard_owner [TEXT]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QByteArray text = argc > 2 ? QByteArray(argv[2]) : QByteArray("2*5");

    QProcess trickler;
    trickler.start(QString::fromLocal8Bit(argv[1]), { QStringLiteral("trickle") });
    if (!trickler.waitForReadyRead(5000) || trickler.readLine().trimmed() != "owner") {
        std::fprintf(stderr, "the trickling owner did not take the clipboard\n");
        return 1;
    }
    QProcess xclip;

    CClipboard clipboard;
    clipboard.m_waylandPaste.clear();
    std::vector<Row> rows(DURING + AFTER);
    QElapsedTimer clock;
    clock.start();
    int next = 0;
    QTimer ask;
    ask.setInterval(INTERVAL_MS);
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (next == DURING) {
            xclip.start(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-i" });
            xclip.write(text);
            xclip.closeWriteChannel();
        }
        const int i = next++;
        rows[i].askedMs = clock.elapsed();
        clipboard.ReadText(INSTANT, [&rows, &clock, i](bool bText, const QByteArray& value) {
            rows[i].endedMs = clock.elapsed();
            rows[i].text = bText;
            rows[i].value = value;
        });
        if (next == static_cast<int>(rows.size()))
            ask.stop();
    });
    ask.start();
    // Long after the last request could have ended.
    QTimer::singleShot((DURING + AFTER) * INTERVAL_MS + 5000, &app, [] { QCoreApplication::exit(0); });
    app.exec();

    std::printf(" #  owner     asked ms  ended ms  waited ms  outcome\n");
    for (size_t i = 0; i < rows.size(); ++i) {
        // One that was replaced ends with the one that took its place.
        size_t j = i;
        while (j < rows.size() && rows[j].endedMs < 0)
            ++j;
        const char* owner = static_cast<int>(i) < DURING ? "trickle" : "xclip";
        if (j == rows.size()) {
            std::printf("%2zu  %-8s %9lld         -          -  never ended\n", i + 1, owner,
                        static_cast<long long>(rows[i].askedMs));
            continue;
        }
        const Row& row = rows[j];
        char with[32] = "";
        if (j != i)
            std::snprintf(with, sizeof with, " (replaced by %zu)", j + 1);
        std::printf("%2zu  %-8s %9lld %9lld %10lld  %s%s\n", i + 1, owner, static_cast<long long>(rows[i].askedMs),
                    static_cast<long long>(row.endedMs), static_cast<long long>(row.endedMs - rows[i].askedMs),
                    row.text ? row.value.constData() : "no text", with);
    }
    trickler.kill();
    trickler.waitForFinished(1000);
    xclip.kill();
    xclip.waitForFinished(1000);
    return 0;
}
