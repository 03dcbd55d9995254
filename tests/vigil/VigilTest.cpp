// The trigger under the offscreen platform: there is no X11 connection, so
// only the local channel can carry the command.
#include "Vigil.h"
#include "VigilClient.h"
#include "VigilProtocol.h"

#include "CommandEvent.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <csignal>
#include <QElapsedTimer>

namespace {

const int ID_INSTANT = 102;
const int ID_SHOW = 32773;
const int ID_OPEN_TEXT = 32789;

class CommandWindow : public QWidget {
public:
    QList<int> commands;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CommandEvent::EventType()) {
            commands.append(static_cast<CommandEvent*>(e)->Id());
            return true;
        }
        return QWidget::event(e);
    }
};

QTemporaryDir* g_pRuntimeDir = nullptr;

QString SocketPath() { return g_pRuntimeDir->path() + QStringLiteral("/brisko-trigger"); }

sockaddr_un SocketAddress()
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(SocketPath());
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return addr;
}

// Takes the server's connections and appends what they sent to received.
const QByteArray& ReadPeers(QLocalServer& server, QList<QLocalSocket*>& peers, QByteArray& received)
{
    while (QLocalSocket* peer = server.nextPendingConnection())
        peers.append(peer);
    for (QLocalSocket* peer : peers)
        received += peer->readAll();
    return received;
}

int Send(const char* text = nullptr, std::size_t length = 0, QString* error = nullptr)
{
    std::string why;
    const int result = VigilSendRequest(text, text && !length ? std::strlen(text) : length, &why);
    if (error)
        *error = QString::fromStdString(why);
    return result;
}

int Send(const QByteArray& text) { return Send(text.constData(), static_cast<std::size_t>(text.size())); }

int SendShow(QString* error = nullptr)
{
    std::string why;
    const int result = VigilSendShow(&why);
    if (error)
        *error = QString::fromStdString(why);
    return result;
}

// A raw connection to the channel, or -1.
int Connect(int flags = 0)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | flags, 0);
    const sockaddr_un addr = SocketAddress();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs f in a child process while this one serves its events; f's result
// is the child's exit status.
template <typename F> int InChild(F f, int timeoutMs = 15000)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(f());
    int status = -1;
    QElapsedTimer clock;
    clock.start();
    while (waitpid(child, &status, WNOHANG) != child) {
        if (clock.elapsed() > timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the other end has closed: everything it sent has been read.
bool PeerClosed(int fd)
{
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

// The same, keeping what came before the close in *got.
bool PeerClosedAfter(int fd, QByteArray* got)
{
    char buffer[256];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
        got->append(buffer, n);
    }
}

} // namespace

class VigilTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Vigil_UnhookMsgHook(); }

    void sendInstantDeliversTheCommand()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        // The client waits for the answer, so the request is served in a child.
        QCOMPARE(InChild([] { return Send(); }), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
        QByteArray text;
        QVERIFY(!Vigil_TakeInstantText(&text));   // the clipboard's turn
        QCOMPARE(InChild([] { return Send(); }), 0);
        QTRY_COMPARE(window.commands, (QList<int> { ID_INSTANT, ID_INSTANT }));
    }

    // `brisko --instant TEXT`: the text comes with the command, byte for byte.
    void sentTextComesWithTheCommand_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("expression") << QByteArray("2*3");
        QTest::newRow("empty text") << QByteArray("");
        QTest::newRow("line breaks and NUL") << QByteArray("1+2\r\n\0x", 7);
        QTest::newRow("Japanese") << QByteArray("１＋２");
        QTest::newRow("the longest text") << QByteArray(static_cast<int>(VIGIL_MAX_TEXT), '1');
    }
    void sentTextComesWithTheCommand()
    {
        QFETCH(QByteArray, text);
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QCOMPARE(InChild([&] { return Send(text); }), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
        QByteArray got("stale");
        QVERIFY(Vigil_TakeInstantText(&got));
        QCOMPARE(got, text);
        QVERIFY(!Vigil_TakeInstantText(&got));   // taken once
    }

    void overlongTextIsRefusedByTheClient()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        const QByteArray text(static_cast<int>(VIGIL_MAX_TEXT) + 1, '1');
        QString error;
        QCOMPARE(Send(text.constData(), static_cast<std::size_t>(text.size()), &error), 1);
        QVERIFY2(error.contains(QStringLiteral("longer than")), qPrintable(error));
    }

    // Requests that arrive before their command is handled make one
    // command, and the newest request is the one evaluated.
    void burstOfRequestsCostsOneCommand()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        for (const char* text : { "1", "2", "3" }) {
            const int fd = Connect();
            const QByteArray message = QByteArray("text 1\n") + text;
            QCOMPARE(write(fd, message.constData(), static_cast<size_t>(message.size())), message.size());
            QTRY_VERIFY(PeerClosed(fd));
            close(fd);
        }
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(window.commands, QList<int> { ID_INSTANT });
        QByteArray got;
        QVERIFY(Vigil_TakeInstantText(&got));
        QCOMPARE(got, QByteArray("3"));
    }

    // `brisko --show`: its own command, which leaves a pending evaluation
    // as it was; a hook without a show command refuses it.
    void showRequestPostsTheShowCommand()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT, ID_SHOW) != 0);
        QCOMPARE(InChild([] { return Send("1+2"); }), 0);
        QCOMPARE(InChild([] { return SendShow(); }), 0);
        QTRY_COMPARE(window.commands, (QList<int> { ID_INSTANT, ID_SHOW }));
        QByteArray got;
        QVERIFY(Vigil_TakeInstantText(&got));
        QCOMPARE(got, QByteArray("1+2"));

        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QCOMPARE(InChild([] {
            QString error;
            return SendShow(&error) == 1 && error.contains(QStringLiteral("did not take")) ? 0 : 1;
        }), 0);
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(window.commands, (QList<int> { ID_INSTANT, ID_SHOW }));
    }

    // A client that gave up on a copy that did not answer in time (stopped,
    // say) has closed before the copy reads its request: the copy must not
    // carry it out late. A later request, of another kind so that it cannot
    // merge with the first, shows that the first has been judged.
    void requestOfAClientThatGaveUpIsNotCarriedOut_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("clipboard") << QByteArray(VIGIL_CLIPBOARD_LINE);
        QTest::newRow("text") << QByteArray("text 3\n1+2");
        QTest::newRow("show") << QByteArray(VIGIL_SHOW_LINE);
    }
    void requestOfAClientThatGaveUpIsNotCarriedOut()
    {
        QFETCH(QByteArray, sent);
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT, ID_SHOW) != 0);
        // This thread serves the channel too: nothing is accepted until the
        // events are processed, as in a stopped copy.
        const int fd = Connect();
        QVERIFY(fd >= 0);
        QCOMPARE(write(fd, sent.constData(), static_cast<size_t>(sent.size())), sent.size());
        close(fd);
        const bool showSent = sent == VIGIL_SHOW_LINE;
        QCOMPARE(InChild([showSent] { return showSent ? Send("5") : SendShow(); }), 0);
        QTRY_VERIFY(!window.commands.isEmpty());
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(window.commands, QList<int> { showSent ? ID_INSTANT : ID_SHOW });
    }

    // A copy that does not serve its socket (stopped, or busy) is given up
    // on after about two seconds, and that is not reported as success.
    void clientGivesUpOnACopyThatDoesNotAnswer()
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = SocketAddress();
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(listen(fd, 1), 0);   // listens, never accepts
        QElapsedTimer clock;
        clock.start();
        int failures = 0;
        QString error;
        for (int i = 0; i < 4; ++i)   // more than the backlog holds
            failures += Send(nullptr, 0, &error);
        close(fd);
        unlink(addr.sun_path);
        QCOMPARE(failures, 4);
        QVERIFY2(error.contains(QStringLiteral("does not answer")), qPrintable(error));
        QVERIFY2(clock.elapsed() < 4 * (VIGIL_ANSWER_MS + 500), qPrintable(QString::number(clock.elapsed())));
    }

    // Far more idle peers than the process has descriptors for: the channel
    // lets the oldest go, never stops listening, and serves a real request
    // during the flood and after it.
    void floodOfIdlePeersDoesNotCloseTheChannel()
    {
        rlimit old;
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &old), 0);
        // Room for a few peers only, so that accepting runs out of descriptors.
        rlimit low = old;
        low.rlim_cur = static_cast<rlim_t>(QDir(QStringLiteral("/proc/self/fd")).count()) + 4;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);

        int ready[2];
        QCOMPARE(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t flood = fork();
        if (flood == 0) {
            rlimit high = old;
            high.rlim_cur = old.rlim_max;
            setrlimit(RLIMIT_NOFILE, &high);
            int opened = 0;
            for (int i = 0, tries = 0; i < 1100 && tries < 100000; ++tries) {
                const int fd = Connect(SOCK_NONBLOCK);
                if (fd < 0) {
                    usleep(100);   // the backlog is full until the channel accepts
                    continue;
                }
                ++i;
                if (send(fd, "inst", 4, MSG_NOSIGNAL) == 4)
                    ++opened;
            }
            (void)!write(ready[1], &opened, sizeof opened);
            sleep(4);   // holds them still
            _exit(0);
        }
        close(ready[1]);
        fcntl(ready[0], F_SETFL, O_NONBLOCK);   // the channel must accept meanwhile
        int opened = 0;
        while (read(ready[0], &opened, sizeof opened) != sizeof opened)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        close(ready[0]);
        QVERIFY2(opened > 1000, qPrintable(QString::number(opened)));

        const auto sendWithRoom = [&] {
            setrlimit(RLIMIT_NOFILE, &old);
            return Send("7*6");
        };
        QCOMPARE(InChild(sendWithRoom), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
        QByteArray got;
        QVERIFY(Vigil_TakeInstantText(&got));
        QCOMPARE(got, QByteArray("7*6"));

        int status = -1;
        bool reaped = false;
        const auto reap = [&] { return reaped = reaped || waitpid(flood, &status, WNOHANG) == flood; };
        QTRY_VERIFY_WITH_TIMEOUT(reap(), 10000);
        QVERIFY(QFile::exists(SocketPath()));
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &old), 0);
        QCOMPARE(InChild([] { return Send(); }), 0);
        QTRY_COMPARE(window.commands, (QList<int> { ID_INSTANT, ID_INSTANT }));
    }

    // A peer that starts a request and then holds still is let go.
    void idlePeerIsLetGo()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        const int fd = Connect();
        QCOMPARE(write(fd, "text 5\n12", 9), 9);
        QTRY_VERIFY_WITH_TIMEOUT(PeerClosed(fd), 3000);
        close(fd);
        QCoreApplication::sendPostedEvents(&window);
        QVERIFY(window.commands.isEmpty());
    }

    void unhookRemovesTheChannelAndHookWorksAgain()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QVERIFY(QFile::exists(SocketPath()));
        QCOMPARE(Vigil_UnhookMsgHook(), 1);
        QCOMPARE(Vigil_UnhookMsgHook(), 0);
        QVERIFY(!QFile::exists(SocketPath()));
        QVERIFY(Send() != 0);

        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QCOMPARE(InChild([] { return Send(); }), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
    }

    void nothingListeningIsReported()
    {
        QString error;
        QVERIFY(Send(nullptr, 0, &error) != 0);
        QVERIFY2(error.contains(QStringLiteral("not running")), qPrintable(error));
        QVERIFY(Send("1+2") != 0);
    }

    // A killed copy leaves a socket file that nothing listens on.
    void staleSocketFileIsTakenOver()
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = SocketAddress();
        QCOMPARE(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
        QVERIFY(QFile::exists(SocketPath()));

        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QCOMPARE(InChild([] { return Send(); }), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
    }

    // Another copy still serving the name keeps it; with no key either,
    // nothing can be installed.
    void liveServerIsNotTakenOver()
    {
        QLocalServer other;
        QVERIFY(other.listen(SocketPath()));
        CommandWindow window;
        QCOMPARE(Vigil_SetMsgHook(&window, 121, ID_INSTANT), 0);
        const int fd = Connect();
        QVERIFY(fd >= 0);
        QCOMPARE(write(fd, "instant\n", 8), 8);
        QList<QLocalSocket*> peers;
        QByteArray received;
        QTRY_VERIFY(ReadPeers(other, peers, received).contains("instant\n"));
        close(fd);
        QVERIFY(window.commands.isEmpty());
    }

    // The sender shuts its side after the request, as a one-shot tool
    // does, and still reads the answer: it is served.
    void onlyTheTriggerLineFires_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("commands");
        QTest::newRow("trigger line") << QByteArray("instant\n") << 1;
        QTest::newRow("other word") << QByteArray("hello\n") << 0;
        QTest::newRow("trigger with more after it") << QByteArray("instantly\n") << 0;
        QTest::newRow("trigger with a carriage return") << QByteArray("instant\r\n") << 0;
        QTest::newRow("trigger without the line end") << QByteArray("instant") << 0;
        QTest::newRow("second line is not read") << QByteArray("hello\ninstant\n") << 0;
        QTest::newRow("overlong line") << QByteArray(200, 'i') + "\ninstant\n" << 0;
        QTest::newRow("text and its bytes") << QByteArray("text 3\n1+2") << 1;
        QTest::newRow("text shorter than said") << QByteArray("text 4\n1+2") << 0;
        QTest::newRow("text length not a number") << QByteArray("text 3x\n1+2") << 0;
        QTest::newRow("text length negative") << QByteArray("text -3\n1+2") << 0;
        QTest::newRow("text length over the limit") << QByteArray("text 99999999\n1") << 0;
        QTest::newRow("text without a length") << QByteArray("text \n") << 0;
        QTest::newRow("show line") << QByteArray("show\n") << 1;
        QTest::newRow("show with more after it") << QByteArray("shown\n") << 0;
        QTest::newRow("show without the line end") << QByteArray("show") << 0;
        QTest::newRow("open and its bytes") << QByteArray("open 3\n1+2") << 1;
        QTest::newRow("open of the longest query") << "open 4096\n" + QByteArray(4096, '1') << 1;
        QTest::newRow("open over the query's limit") << "open 4097\n" + QByteArray(4097, '1') << 0;
        QTest::newRow("open shorter than said") << QByteArray("open 4\n1+2") << 0;
    }
    void onlyTheTriggerLineFires()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, commands);
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT, ID_SHOW) != 0);
        Vigil_ServeSearch([](const QByteArray&) { return std::string("busy"); }, ID_OPEN_TEXT);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = SocketAddress();
        QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(send(fd, sent.constData(), static_cast<size_t>(sent.size()), MSG_NOSIGNAL),
                 static_cast<ssize_t>(sent.size()));
        shutdown(fd, SHUT_WR);
        // The channel lets every peer go once it has judged its line.
        QTRY_VERIFY(PeerClosed(fd));
        close(fd);
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(window.commands.size(), commands);
    }

    // The launcher's query: answered at once with the evaluator's line, for
    // exactly the bytes sent, and nothing posted to the window.
    void evalRequestIsAnsweredByTheEvaluator_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("answered");
        QTest::newRow("expression") << QByteArray("100*rate") << true;
        QTest::newRow("empty query") << QByteArray("") << true;
        QTest::newRow("NUL inside") << QByteArray("1\0+2", 4) << true;
        QTest::newRow("the longest query") << QByteArray(static_cast<int>(VIGIL_MAX_QUERY), '1') << true;
        QTest::newRow("over the query's limit") << QByteArray(static_cast<int>(VIGIL_MAX_QUERY) + 1, '1') << false;
    }
    void evalRequestIsAnsweredByTheEvaluator()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, answered);
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT, ID_SHOW) != 0);
        QList<QByteArray> asked;
        Vigil_ServeSearch([&asked](const QByteArray& t) {
            asked.append(t);
            return "value 1 " + std::to_string(t.size());
        }, ID_OPEN_TEXT);
        const int fd = Connect();
        QVERIFY(fd >= 0);
        const QByteArray message = "eval " + QByteArray::number(text.size()) + "\n" + text;
        QCOMPARE(send(fd, message.constData(), static_cast<size_t>(message.size()), MSG_NOSIGNAL),
                 static_cast<ssize_t>(message.size()));
        QByteArray got;
        QTRY_VERIFY(PeerClosedAfter(fd, &got));
        close(fd);
        QCOMPARE(got, answered ? "value 1 " + QByteArray::number(text.size()) + "\n" : QByteArray());
        QCOMPARE(asked, answered ? QList<QByteArray> { text } : QList<QByteArray> {});
        QCoreApplication::sendPostedEvents(&window);
        QVERIFY(window.commands.isEmpty());
    }

    // Through the client as brisko-search sends it; without an evaluator
    // the query is refused, and with no copy running that is told apart.
    void evalClientReadsTheAnswerLine()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT, ID_SHOW) != 0);
        QCOMPARE(InChild([] {
            std::string answer, error;
            return VigilSendEval("2*3", 3, 1000, &answer, &error) == 1 ? 0 : 1;
        }), 0);
        Vigil_ServeSearch([](const QByteArray& t) { return t == "2*3" ? "value 1 6" : "error 7"; }, 0);
        QCOMPARE(InChild([] {
            std::string answer, error;
            return VigilSendEval("2*3", 3, 1000, &answer, &error) == 0 && answer == "value 1 6" ? 0 : 1;
        }), 0);
        Vigil_UnhookMsgHook();
        std::string answer, error;
        QCOMPARE(VigilSendEval("2*3", 3, 1000, &answer, &error), VIGIL_NO_COPY);
    }

    // The launcher's second action: its text comes with the open command,
    // taken once; a burst costs one command with the newest text.
    void openRequestPostsTheOpenCommandWithItsText()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT, ID_SHOW) != 0);
        Vigil_ServeSearch([](const QByteArray&) { return std::string("busy"); }, ID_OPEN_TEXT);
        for (const char* text : { "1+1", "100*rate" })
            QCOMPARE(InChild([text] {
                std::string error;
                return VigilSendOpen(text, std::strlen(text), &error);
            }), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_OPEN_TEXT });
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(window.commands, QList<int> { ID_OPEN_TEXT });
        QByteArray got;
        QVERIFY(Vigil_TakeOpenText(&got));
        QCOMPARE(got, QByteArray("100*rate"));
        QVERIFY(!Vigil_TakeOpenText(&got));
        QByteArray instant;
        QVERIFY(!Vigil_TakeInstantText(&instant));   // a request of its own kind
    }

    // Another user that reaches the socket anyway is dropped by its uid. Only
    // root can be another user here: the child takes nobody's effective uid
    // but keeps root's file-system uid, so the socket's mode lets it in.
    void anotherUsersPeerIsDropped()
    {
        if (geteuid() != 0) {
            // QSKIP's empty variadic part is an error under clang -Wpedantic.
            QTest::qSkip("needs root to act as another user", __FILE__, __LINE__);
            return;
        }
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        const sockaddr_un addr = SocketAddress();
        const pid_t child = fork();
        if (child == 0) {
            if (seteuid(65534) != 0)
                _exit(2);
            setfsuid(0);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
                _exit(3);
            if (write(fd, "instant\n", 8) != 8)
                _exit(4);
            // Wait until the channel has let us go.
            char c;
            while (read(fd, &c, 1) > 0) {
            }
            _exit(0);
        }
        QVERIFY(child > 0);
        int status = -1;
        bool reaped = false;
        const auto reap = [&] { return reaped = reaped || waitpid(child, &status, WNOHANG) == child; };
        QTRY_VERIFY(reap());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCoreApplication::sendPostedEvents(&window);
        QVERIFY(window.commands.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // A private run-time directory, made before Qt looks at it.
    QTemporaryDir runtimeDir;
    if (!runtimeDir.isValid())
        return 1;
    g_pRuntimeDir = &runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);
    VigilTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VigilTest.moc"
