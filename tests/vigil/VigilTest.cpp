// The trigger under the offscreen platform: there is no X11 connection, so
// only the local channel can carry the command.
#include "Vigil.h"

#include "CommandEvent.h"

#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

const int ID_INSTANT = 102;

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

// True once the other end has closed: everything it sent has been read.
bool PeerClosed(int fd)
{
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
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
        QString error;
        QCOMPARE(Vigil_SendInstant(&error), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
        QCOMPARE(Vigil_SendInstant(&error), 0);
        QTRY_COMPARE(window.commands, (QList<int> { ID_INSTANT, ID_INSTANT }));
    }

    void unhookRemovesTheChannelAndHookWorksAgain()
    {
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QVERIFY(QFile::exists(SocketPath()));
        QCOMPARE(Vigil_UnhookMsgHook(), 1);
        QCOMPARE(Vigil_UnhookMsgHook(), 0);
        QVERIFY(!QFile::exists(SocketPath()));
        QString error;
        QVERIFY(Vigil_SendInstant(&error) != 0);

        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
        QCOMPARE(Vigil_SendInstant(&error), 0);
        QTRY_COMPARE(window.commands, QList<int> { ID_INSTANT });
    }

    void nothingListeningIsReported()
    {
        QString error;
        QVERIFY(Vigil_SendInstant(&error) != 0);
        QVERIFY2(error.contains(QStringLiteral("not running")), qPrintable(error));
        QVERIFY(Vigil_SendInstant(nullptr) != 0);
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
        QString error;
        QCOMPARE(Vigil_SendInstant(&error), 0);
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
        QString error;
        QCOMPARE(Vigil_SendInstant(&error), 0);
        QList<QLocalSocket*> peers;
        QByteArray received;
        QTRY_VERIFY(ReadPeers(other, peers, received).contains("instant\n"));
        QVERIFY(window.commands.isEmpty());
    }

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
    }
    void onlyTheTriggerLineFires()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, commands);
        CommandWindow window;
        QVERIFY(Vigil_SetMsgHook(&window, 121, ID_INSTANT) != 0);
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
