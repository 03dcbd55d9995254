// How responsive the main window stays while a large text of another
// program's is pasted into its editor (Ctrl+V) and the paste is then undone
// (Ctrl+Z): the lateness of a 10 ms timer from each key on, the time till
// the window showed the key's effect, the resident memory at the end.
//   brisko_paste_latency [SECONDS]
// SECONDS (3) are watched after each key's effect. The clipboard is the
// session's: bench/paste_latency.sh has xclip own it. Run under a real X
// server.
#include "TallyDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

void RunFor(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

struct Phase {
    qint64 effectMs = -1;        // from the key to its effect, -1: none seen
    std::vector<qint64> late;    // of each tick, ms
};

// Posts the key to the editor as the keyboard would and watches a 10 ms
// timer until SECONDS after changed() first holds (or 30 s without it).
Phase Watch(QWidget* editor, int key, double seconds, const std::function<bool()>& changed)
{
    Phase phase;
    QElapsedTimer clock, tick;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        phase.late.push_back(std::max<qint64>(0, tick.nsecsElapsed() / 1000000 - 10));
        tick.restart();
        if (phase.effectMs < 0 && changed())
            phase.effectMs = clock.elapsed();
    });
    clock.start();
    tick.start();
    timer.start();
    QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier));
    QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, key, Qt::ControlModifier));
    while (clock.elapsed() < 30000 && (phase.effectMs < 0 || clock.elapsed() < phase.effectMs + seconds * 1000))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return phase;
}

void Print(const char* name, Phase phase)
{
    std::sort(phase.late.begin(), phase.late.end());
    const qint64 p95 = phase.late.empty() ? 0 : phase.late[phase.late.size() * 95 / 100];
    const qint64 worst = phase.late.empty() ? 0 : phase.late.back();
    std::printf("  %s: effect after %lld ms; timer lateness p95 %lld ms, max %lld ms (%zu ticks)\n", name,
                static_cast<long long>(phase.effectMs), static_cast<long long>(p95), static_cast<long long>(worst),
                phase.late.size());
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);

    CTallyDlg dlg;
    if (!dlg.Create())
        return 1;
    dlg.activateWindow();
    QPlainTextEdit* editor = dlg.Editor();
    editor->setFocus();
    editor->insertPlainText(QStringLiteral("10/4"));
    RunFor(300);

    // Counted, not copied: a copy of megabytes at each tick would be the
    // lateness measured.
    const int before = editor->document()->characterCount();
    const Phase paste = Watch(editor, Qt::Key_V, seconds, [&] {
        return editor->document()->characterCount() != before || !dlg.AnswerField()->text().isEmpty();
    });
    const int pasted = editor->document()->characterCount();
    const QByteArray answer = dlg.AnswerField()->text().left(60).toUtf8();
    const long residentMB = ResidentMB();
    const Phase undo = Watch(editor, Qt::Key_Z, seconds,
                             [&] { return editor->document()->characterCount() != pasted; });

    std::printf("Ctrl+V with the editor holding \"10/4\": editor %d characters after it; answer '%s'; "
                "resident %ld MB\n", pasted - 1, answer.constData(), residentMB);
    Print("Ctrl+V", paste);
    Print("Ctrl+Z", undo);
    return 0;
}
