// The clipboard layer's reads. Under any platform: the Wayland way through a
// stand-in for wl-paste (its answers, its failures, its falling back to the
// X clipboard, a hung one, one that trickles), and which way is taken where
// the compositor has no data-control. In a Wayland session of
// data_control.sh: the compositor's clipboard through data-control. Under xcb (run on Xvfb by
// clipboard_x.sh): the X way against real owners: xclip with UTF8_STRING or
// only STRING, a large text in INCR chunks, no owner, an owner that never
// answers, one that trickles, and owners whose answers are not text (an
// image for any target, malformed replies).

#include "Clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Outcome {
    bool done = false;
    bool text = false;
    QByteArray value;
};

// Starts a read and waits up to limitMs for its handler.
Outcome Read(CClipboard& clipboard, int limitMs = 5000)
{
    auto outcome = std::make_shared<Outcome>();
    clipboard.ReadText(1, [outcome](bool bText, const QByteArray& text) {
        outcome->done = true;
        outcome->text = bText;
        outcome->value = text;
    });
    QElapsedTimer clock;
    clock.start();
    while (!outcome->done && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return *outcome;
}

bool IsX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QByteArray Png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString FakeOwner() { return qEnvironmentVariable("BRISKO_FAKE_CLIPBOARD_OWNER"); }

// Ended and reaped, or a zombie whose parent is gone.
bool Gone(const QByteArray& pid)
{
    QFile status(QString::fromLatin1("/proc/" + pid + "/status"));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith("State:"))
            return line.contains('Z');
    return false;
}

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void cleanup()
    {
        for (QProcess* owner : m_owners) {
            owner->kill();
            owner->waitForFinished(1000);
            delete owner;
        }
        m_owners.clear();
    }

    void waylandPaste_data()
    {
        QTest::addColumn<QByteArray>("script");   // the stand-in's body
        QTest::addColumn<bool>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("a text") << QByteArray("printf '2*3'") << true << QByteArray("2*3");
        QTest::newRow("bytes as they come: CR LF, Japanese")
            << QByteArray("printf '1+\\r\\n2 # \\346\\227\\245'") << true << QByteArray("1+\r\n2 # \xe6\x97\xa5");
        QTest::newRow("an empty text") << QByteArray("exit 0") << true << QByteArray();
        QTest::newRow("nothing copied")
            << QByteArray("echo 'Nothing is copied' >&2; exit 1") << false << QByteArray();
        QTest::newRow("no text type")
            << QByteArray("echo 'No suitable type of content copied' >&2; exit 1") << false << QByteArray();
        // No compositor to reach: the X clipboard (our own here) is read.
        QTest::newRow("no compositor: X clipboard")
            << QByteArray("echo 'Failed to connect to a Wayland server' >&2; exit 1") << true << QByteArray("x-side");
        QTest::newRow("killed: X clipboard") << QByteArray("kill -9 $$") << true << QByteArray("x-side");
    }
    void waylandPaste()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, text);
        QFETCH(QByteArray, expected);
        QApplication::clipboard()->setText(QStringLiteral("x-side"));
        CClipboard clipboard;
        clipboard.m_waylandPaste = StandIn(script);
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.text, text);
        QCOMPARE(outcome.value, expected);
        QVERIFY(!clipboard.IsReading());
    }

    void waylandPasteGetsItsArguments()
    {
        CClipboard clipboard;
        const QString args = m_dir.filePath(QStringLiteral("args"));
        clipboard.m_waylandPaste = StandIn("printf '%s|' \"$@\" >" + QFile::encodeName(args) + "; printf 7");
        clipboard.m_waylandPaste += QStringList{ QStringLiteral("--no-newline"), QStringLiteral("--type"),
                                                 QStringLiteral("text") };
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.text);
        QCOMPARE(outcome.value, QByteArray("7"));
        QFile file(args);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("--no-newline|--type|text|"));
    }

    void missingWlPasteReadsTheXClipboard()
    {
        QApplication::clipboard()->setText(QStringLiteral("4*4"));
        CClipboard clipboard;
        clipboard.m_waylandPaste = QStringList{ m_dir.filePath(QStringLiteral("no-such-wl-paste")) };
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.text);
        QCOMPARE(outcome.value, QByteArray("4*4"));
    }

    // A compositor whose clipboard owner hangs keeps wl-paste waiting. The
    // requests made meanwhile wait for the read's end and then share one
    // read of their own, of what the clipboard holds by then.
    void hungWlPasteGivesUpWithinASecondAndTheRequestsMeanwhileFollow()
    {
        CClipboard clipboard;
        clipboard.m_waylandPaste = StandIn("exec sleep 30");
        QElapsedTimer clock;
        clock.start();
        qint64 firstMs = -1;
        bool firstText = true;
        clipboard.ReadText(1, [&](bool bText, const QByteArray&) {
            firstMs = clock.elapsed();
            firstText = bText;
        });
        QVERIFY(clipboard.IsReading());
        bool replacedRan = false;
        qint64 laterMs = -1;
        QByteArray laterValue;
        clipboard.ReadText(2, [&](bool, const QByteArray&) { replacedRan = true; });
        clipboard.ReadText(2, [&](bool, const QByteArray& text) {
            laterMs = clock.elapsed();
            laterValue = text;
        });
        clipboard.m_waylandPaste = StandIn("printf 5");
        while (laterMs < 0 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QVERIFY(firstMs >= 0);
        QVERIFY(!firstText);
        QVERIFY2(firstMs < 1500, qPrintable(QString::number(firstMs)));
        QVERIFY(laterMs >= firstMs);
        QCOMPARE(laterValue, QByteArray("5"));
        QVERIFY(!replacedRan);
        QVERIFY(!clipboard.IsReading());
    }

    // An owner that sends a little now and then never completes its text:
    // the read is given up on as one that gets no answer, and wl-paste goes
    // with the cat it copies through, which here outlives a closed pipe.
    void tricklingWlPasteGivesUpAndLeavesNoProcess()
    {
        CClipboard clipboard;
        const QString pids = m_dir.filePath(QStringLiteral("trickle-pids"));
        clipboard.m_waylandPaste =
            StandIn("echo $$ >" + QFile::encodeName(pids) + "\n"
                    "(trap '' PIPE; for i in $(seq 100); do printf 1; sleep 0.3; done) &\n"
                    "echo $! >>" + QFile::encodeName(pids) + "\n"
                    "wait");
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = Read(clipboard, 10000);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.text);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QFile file(pids);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> started = file.readAll().trimmed().split('\n');
        QCOMPARE(started.size(), 2);
        for (const QByteArray& pid : started) {
            QTRY_VERIFY2(Gone(pid), pid.constData());
        }
    }

    void destroyedWhileReadingNeverCallsBack()
    {
        bool ran = false;
        QElapsedTimer clock;
        clock.start();
        {
            CClipboard clipboard;
            clipboard.m_waylandPaste = StandIn("exec sleep 30");
            clipboard.ReadText(1, [&ran](bool, const QByteArray&) { ran = true; });
        }
        QTest::qWait(200);
        QVERIFY(!ran);
        QVERIFY(clock.elapsed() < 1000);
    }

    void defaultCommandOnlyWhereWindowsGoThroughXOrWayland()
    {
        const QByteArray session = qgetenv("WAYLAND_DISPLAY");
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        const QStringList command = CClipboard::DefaultWaylandPaste();
        qunsetenv("WAYLAND_DISPLAY");
        if (IsX11())
            QCOMPARE(command, (QStringList{ "wl-paste", "--no-newline", "--type", "text" }));
        else
            QVERIFY(command.isEmpty());   // the in-process clipboard of the offscreen platform
        QVERIFY(CClipboard::DefaultWaylandPaste().isEmpty());
        if (!session.isEmpty())
            qputenv("WAYLAND_DISPLAY", session);
    }

    void xOwners_data()
    {
        QTest::addColumn<QString>("target");   // what xclip offers
        QTest::addColumn<QByteArray>("owned");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("UTF8_STRING") << "UTF8_STRING" << QByteArray("1+2 # \xe6\x97\xa5") << QByteArray("1+2 # \xe6\x97\xa5");
        // xclip answers every target with its own type: the reply's type, not
        // the target asked, says how to read it. STRING is Latin-1.
        QTest::newRow("STRING only") << "STRING" << QByteArray("3 # \xe9") << QByteArray("3 # \xc3\xa9");
        QTest::newRow("text/plain only")
            << "text/plain" << QByteArray("4 # \xe6\x97\xa5") << QByteArray("4 # \xe6\x97\xa5");
        QTest::newRow("CR LF kept") << "UTF8_STRING" << QByteArray("2*3\r\n") << QByteArray("2*3\r\n");
        QByteArray big("1");
        while (big.size() < 3000000)
            big += "+1";
        QTest::newRow("3 MB in INCR chunks") << "UTF8_STRING" << big << big;
    }
    void xOwners()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, owned);
        QFETCH(QByteArray, expected);
        if (!IsX11())
            QSKIP("needs an X server (clipboard_x.sh)");
        StartOwner(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-t", target, "-i" }, owned);
        CClipboard clipboard;
        clipboard.m_waylandPaste.clear();
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.done);
        QVERIFY(outcome.text);
        QCOMPARE(outcome.value.size(), expected.size());
        QVERIFY(outcome.value == expected);
    }

    // Owners that answer, but not with text: no text, never their bytes.
    // The fake owner's well-formed answers, read as text, show that its
    // malformed ones fail for their fault alone.
    void xOnlyTextRepliesAreText_data()
    {
        QTest::addColumn<QString>("owner");   // xclip's target, or the fake owner's mode
        QTest::addColumn<QByteArray>("owned");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QByteArray>("expected");
        QByteArray bigPng = Png().left(16);
        bigPng.resize(2000000, 'P');
        QTest::newRow("xclip image/png answers any target with it")
            << "xclip image/png" << Png() << false << QByteArray();
        QTest::newRow("xclip image/png of 2 MB, in INCR chunks")
            << "xclip image/png" << bigPng << false << QByteArray();
        QTest::newRow("a reply of type ATOM") << "atom" << QByteArray() << false << QByteArray();
        QTest::newRow("a property never written") << "unwritten" << QByteArray() << false << QByteArray();
        QTest::newRow("UTF8_STRING in format 16") << "format16" << QByteArray("1+23") << false << QByteArray();
        QTest::newRow("UTF8_STRING in format 32") << "format32" << QByteArray("1+23") << false << QByteArray();
        QTest::newRow("INCR, chunks of type image/png")
            << "incr-png" << QByteArray("1+23") << false << QByteArray();
        QTest::newRow("INCR, chunks of format 16") << "incr-format16" << QByteArray("1+23") << false << QByteArray();
        QTest::newRow("well-formed UTF8_STRING") << "utf8" << QByteArray("1+23") << true << QByteArray("1+23");
        QTest::newRow("well-formed INCR") << "incr" << QByteArray("12*34+5 # æ¥") << true
                                          << QByteArray("12*34+5 # æ¥");
    }
    void xOnlyTextRepliesAreText()
    {
        QFETCH(QString, owner);
        QFETCH(QByteArray, owned);
        QFETCH(bool, text);
        QFETCH(QByteArray, expected);
        if (!IsX11())
            QSKIP("needs an X server (clipboard_x.sh)");
        if (owner.startsWith(QLatin1String("xclip ")))
            StartOwner(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-t", owner.mid(6), "-i" },
                       owned);
        else
            QVERIFY(StartOwner(FakeOwner(), { owner, QString::fromUtf8(owned) }, QByteArray())->state()
                    == QProcess::Running);
        CClipboard clipboard;
        clipboard.m_waylandPaste.clear();
        // Every owner here answers at once: a reader that waited for more
        // instead of deciding would not be done within the 5 s of Read.
        clipboard.m_nTimeoutMs = 30000;
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.done);
        QCOMPARE(outcome.text, text);
        QCOMPARE(outcome.value, expected);
    }

    void xNoOwnerIsNoTextAtOnce()
    {
        if (!IsX11())
            QSKIP("needs an X server (clipboard_x.sh)");
        // Whoever owns it now goes away with its window.
        StartOwner(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-i" }, "gone");
        cleanup();
        CClipboard clipboard;
        clipboard.m_waylandPaste.clear();
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.text);
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
    }

    void xDeadOwnerGivesUpWithinASecondThenALiveOneIsRead()
    {
        if (!IsX11())
            QSKIP("needs an X server (clipboard_x.sh)");
        QVERIFY(StartOwner(FakeOwner(), {}, QByteArray())->state() == QProcess::Running);
        CClipboard clipboard;
        clipboard.m_waylandPaste.clear();
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = Read(clipboard);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.text);
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        StartOwner(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-i" }, "6/2");
        QCOMPARE(Read(clipboard).value, QByteArray("6/2"));
    }

    // INCR, then two bytes every 900 ms without end, also once it has lost
    // the clipboard: given up on within the deadline, and the next owner is
    // read while it goes on.
    void xTricklingOwnerIsGivenUpOnThenTheNextOneIsRead()
    {
        if (!IsX11())
            QSKIP("needs an X server (clipboard_x.sh)");
        QVERIFY(StartOwner(FakeOwner(), { "trickle" }, QByteArray())->state() == QProcess::Running);
        CClipboard clipboard;
        clipboard.m_waylandPaste.clear();
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = Read(clipboard, 10000);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.text);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        StartOwner(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-i" }, "7*6");
        QCOMPARE(Read(clipboard).value, QByteArray("7*6"));
        QCOMPARE(m_owners.first()->state(), QProcess::Running);
    }

    void xOwnClipboardIsReadAtOnce()
    {
        if (!IsX11())
            QSKIP("needs an X server (clipboard_x.sh)");
        CClipboard::SetText("8+8");
        CClipboard clipboard;
        clipboard.m_waylandPaste.clear();
        bool ran = false;
        QByteArray value;
        clipboard.ReadText(1, [&](bool, const QByteArray& text) {
            ran = true;
            value = text;
        });
        QVERIFY(ran);
        QCOMPARE(value, QByteArray("8+8"));
    }

    // A compositor without data-control (mutter) keeps its XWayland's
    // clipboard in step with its own: where the windows go through X that
    // is read, and wl-paste, whose surface would take the focus for a
    // moment, never runs; without X (offscreen here) wl-paste reads it.
    void withoutDataControlXIsReadWhereTheWindowsAre()
    {
        if (IsX11())
            StartOwner(QStringLiteral("xclip"), { "-quiet", "-selection", "clipboard", "-i" }, "3*3");
        const QString runs = m_dir.filePath(QStringLiteral("no-data-control-runs"));
        QFile::remove(runs);
        CClipboard clipboard;
        clipboard.m_waylandPaste = StandIn("echo run >>" + QFile::encodeName(runs) + "; printf 'from wl-paste'");
        clipboard.m_bDataControl = true;
        const QByteArray session = qgetenv("WAYLAND_DISPLAY");
        // A name no compositor answers, as data-control finds none to use.
        qputenv("WAYLAND_DISPLAY", "brisko-no-compositor");
        const Outcome outcome = Read(clipboard);
        if (session.isEmpty())
            qunsetenv("WAYLAND_DISPLAY");
        else
            qputenv("WAYLAND_DISPLAY", session);
        QVERIFY(outcome.done);
        QVERIFY(outcome.text);
        QCOMPARE(outcome.value, IsX11() ? QByteArray("3*3") : QByteArray("from wl-paste"));
        QCOMPARE(QFile::exists(runs), !IsX11());
    }

    // Against a compositor with data-control (run by data_control.sh on sway
    // and kwin): the clipboard read on a connection of our own, wl-paste run
    // only where no compositor answers, the handler called from the event
    // loop, never inside ReadText.
    void dataControl_data()
    {
        QTest::addColumn<QString>("owner");         // "wl-copy", or the fake owner's mode
        QTest::addColumn<QStringList>("args");      // its arguments
        QTest::addColumn<QByteArray>("input");      // wl-copy's standard input
        QTest::addColumn<QByteArray>("display");    // WAYLAND_DISPLAY; empty: the session's
        QTest::addColumn<bool>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("pasted");           // whether the wl-paste stand-in ran
        const QByteArray none;
        QTest::newRow("a text") << "wl-copy" << QStringList{ "--", "2*3" } << none << none << true
                                << QByteArray("2*3") << false;
        QTest::newRow("bytes as copied: CR LF, Japanese")
            << "wl-copy" << QStringList() << QByteArray("1+\r\n2 # \xe6\x97\xa5") << none << true
            << QByteArray("1+\r\n2 # \xe6\x97\xa5") << false;
        QTest::newRow("an image: no text")
            << "wl-copy" << QStringList{ "--type", "image/png" } << Png() << none << false << none << false;
        QTest::newRow("cleared: no text") << "wl-copy" << QStringList{ "--clear" } << none << none << false << none
                                          << false;
        QTest::newRow("an owner that never writes: no text")
            << "stall" << QStringList{ "text/plain" } << none << none << false << none << false;
        QTest::newRow("no compositor: wl-paste")
            << "wl-copy" << QStringList{ "--", "9" } << none << QByteArray("brisko-no-compositor") << true
            << QByteArray("from wl-paste") << true;
    }
    void dataControl()
    {
        QFETCH(QString, owner);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, display);
        QFETCH(bool, text);
        QFETCH(QByteArray, expected);
        QFETCH(bool, pasted);
        if (qEnvironmentVariableIsEmpty("BRISKO_FAKE_WAYLAND_OWNER"))
            QSKIP("needs the Wayland session of data_control.sh");
        if (owner == QLatin1String("wl-copy"))
            QVERIFY(WlCopy(args, input));
        else
            QVERIFY(StartWaylandOwner(owner, args));
        const QString runs = m_dir.filePath(QStringLiteral("paste-runs"));
        QFile::remove(runs);
        CClipboard clipboard;
        clipboard.m_waylandPaste = StandIn("echo run >>" + QFile::encodeName(runs) + "; printf 'from wl-paste'");
        clipboard.m_bDataControl = true;
        const QByteArray session = qgetenv("WAYLAND_DISPLAY");
        if (!display.isEmpty())
            qputenv("WAYLAND_DISPLAY", display);
        auto outcome = std::make_shared<Outcome>();
        clipboard.ReadText(1, [outcome](bool bText, const QByteArray& value) {
            outcome->done = true;
            outcome->text = bText;
            outcome->value = value;
        });
        const bool doneAtOnce = outcome->done;
        QElapsedTimer clock;
        clock.start();
        while (!outcome->done && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        qputenv("WAYLAND_DISPLAY", session);
        QVERIFY(!doneAtOnce);
        QVERIFY(outcome->done);
        QCOMPARE(outcome->text, text);
        QCOMPARE(outcome->value, expected);
        QCOMPARE(QFile::exists(runs), pasted);
        QVERIFY(!clipboard.IsReading());
    }

    // The primary selection is read apart from the clipboard; kwin 5.27
    // keeps none that data-control reaches, and so has none to read.
    void dataControlReadsThePrimarySelectionApart()
    {
        if (qEnvironmentVariableIsEmpty("BRISKO_FAKE_WAYLAND_OWNER"))
            QSKIP("needs the Wayland session of data_control.sh");
        QVERIFY(WlCopy({ "--", "4*4" }, QByteArray()));
        const bool primaryKept = WlCopy({ "--primary", "--", "5*5" }, QByteArray());
        for (QClipboard::Mode mode : { QClipboard::Selection, QClipboard::Clipboard }) {
            CClipboard clipboard(nullptr, mode);
            clipboard.m_waylandPaste = StandIn("printf 'from wl-paste'");
            clipboard.m_bDataControl = true;
            const Outcome outcome = Read(clipboard);
            QVERIFY(outcome.done);
            if (mode == QClipboard::Selection && !primaryKept) {
                QVERIFY(!outcome.text);
                continue;
            }
            QVERIFY(outcome.text);
            QCOMPARE(outcome.value, QByteArray(mode == QClipboard::Selection ? "5*5" : "4*4"));
        }
    }

private:
    // wl-copy ARGS < input, which returns once the compositor holds the copy.
    static bool WlCopy(const QStringList& args, const QByteArray& input)
    {
        QProcess copy;
        copy.setStandardOutputFile(QProcess::nullDevice());
        copy.setStandardErrorFile(QProcess::nullDevice());
        copy.start(QStringLiteral("wl-copy"), args);
        if (!copy.waitForStarted(5000))
            return false;
        copy.write(input);
        copy.closeWriteChannel();
        return copy.waitForFinished(5000) && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    }

    // The fake Wayland owner in this mode, offering types, once it holds the copy.
    bool StartWaylandOwner(const QString& mode, const QStringList& types)
    {
        auto* owner = new QProcess;
        m_owners.append(owner);
        owner->start(qEnvironmentVariable("BRISKO_FAKE_WAYLAND_OWNER"), QStringList{ mode } + types);
        return owner->waitForStarted(5000) && owner->waitForReadyRead(5000) && owner->readLine().trimmed() == "ready";
    }

    // A shell script standing in for wl-paste.
    QStringList StandIn(const QByteArray& body)
    {
        const QString path = m_dir.filePath(QStringLiteral("paste-%1").arg(++m_nScripts));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body + "\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return { path };
    }

    // Starts an X client that owns the clipboard, xclip fed input on its
    // stdin or the fake owner, and waits until it holds it.
    QProcess* StartOwner(const QString& program, const QStringList& args, const QByteArray& input)
    {
        auto* owner = new QProcess;
        m_owners.append(owner);
        owner->start(program, args);
        if (!owner->waitForStarted(5000))
            return owner;
        if (program != QLatin1String("xclip")) {
            // It says so once it holds the clipboard.
            if (!owner->waitForReadyRead(5000) || owner->readLine().trimmed() != "owner")
                owner->kill();
            return owner;
        }
        owner->write(input);
        owner->closeWriteChannel();
        // It owns the clipboard once it has read all its input.
        for (int i = 0; i < 50; ++i) {
            QProcess targets;
            targets.start(QStringLiteral("xclip"), { "-o", "-selection", "clipboard", "-t", "TARGETS" });
            if (targets.waitForFinished(2000) && targets.exitCode() == 0)
                break;
            QTest::qWait(100);
        }
        return owner;
    }

    QTemporaryDir m_dir;
    int m_nScripts = 0;
    QList<QProcess*> m_owners;
};

QTEST_MAIN(ClipboardTest)

#include "ClipboardTest.moc"
