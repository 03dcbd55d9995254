// How responsive the main window stays after clipboard input of a large
// text: the time the command itself takes, then the lateness of a 10 ms
// timer over a few seconds with the editor focused (caret blinking).
//   brisko_clip_latency BYTES [SECONDS] [lines]
// BYTES of "1+1+...+1" on one line, or with "lines" split into 80-byte lines.
// Run under a real X server (bench/clip_latency.sh starts Xvfb).
#include "TallyDlg.h"
#include "resource.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The resident memory now, from the kernel's account of the process.
long ResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BYTES [SECONDS] [lines]\n", argv[0]);
        return 2;
    }
    const long bytes = std::atol(argv[1]);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const bool lines = argc > 3 && std::strcmp(argv[3], "lines") == 0;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);

    QByteArray text("1");
    text.reserve(bytes + 2);
    while (text.size() + 2 <= bytes)
        text += (lines && text.size() % 80 >= 77) ? "\n+1" : "+1";

    CTallyDlg dlg;
    if (!dlg.Create())
        return 1;
    dlg.activateWindow();
    dlg.Editor()->setFocus();
    QApplication::clipboard()->setText(QString::fromUtf8(text));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    dlg.OnCommand(ID_CLIP_INPUT);
    // The read may finish in the event loop: wait for the answer.
    while (dlg.AnswerField()->text().isEmpty() && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const qint64 command = clock.elapsed();

    std::vector<qint64> late;
    QElapsedTimer tick;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        late.push_back(std::max<qint64>(0, tick.nsecsElapsed() / 1000000 - 10));
        tick.restart();
    });
    QTimer::singleShot(int(seconds * 1000), &app, [&] { QCoreApplication::exit(0); });
    tick.start();
    timer.start();
    clock.restart();
    app.exec();

    std::sort(late.begin(), late.end());
    const qint64 median = late.empty() ? 0 : late[late.size() / 2];
    const qint64 worst = late.empty() ? 0 : late.back();
    std::printf("%ld bytes%s: command %lld ms; answer '%s'; editor %lld chars; "
                "timer lateness over %.1f s: median %lld ms, max %lld ms (%zu ticks); resident %ld MB\n",
                bytes, lines ? " in 80-byte lines" : " on one line", static_cast<long long>(command),
                dlg.AnswerField()->text().left(40).toUtf8().constData(),
                static_cast<long long>(dlg.Editor()->toPlainText().size()), seconds,
                static_cast<long long>(median), static_cast<long long>(worst), late.size(), ResidentMB());
    return 0;
}
