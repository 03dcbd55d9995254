#include "VigilChannel.h"

#include "CommandEvent.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char s_line[] = "instant\n";
const int s_maxLine = 64;   // a longer line is not ours: drop the peer

// A directory others could have made or can look into is not private.
bool IsPrivateDir(const QByteArray& path)
{
    struct stat st;
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
        && (st.st_mode & 077) == 0;
}

// A connected stream socket to path, or -errno.
int ConnectTo(const QByteArray& path, int flags)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof addr.sun_path))
        return -ENAMETOOLONG;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -errno;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

bool PeerIsUs(qintptr fd)
{
    ucred cred {};
    socklen_t length = sizeof cred;
    return getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0
        && length == sizeof cred && cred.uid == getuid();
}

} // namespace

QString CVigilChannel::RuntimeDir(QString* why)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && IsPrivateDir(xdg))
        return QFile::decodeName(xdg);
    const QByteArray dir = QByteArray("/tmp/brisko-") + QByteArray::number(static_cast<qulonglong>(getuid()));
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = QStringLiteral("cannot make %1: %2")
                       .arg(QFile::decodeName(dir), QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    if (!IsPrivateDir(dir)) {
        if (why)
            *why = QStringLiteral("%1 is not a private directory of ours").arg(QFile::decodeName(dir));
        return QString();
    }
    return QFile::decodeName(dir);
}

QString CVigilChannel::SocketPath(QString* why)
{
    const QString dir = RuntimeDir(why);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/brisko-trigger");
}

bool CVigilChannel::Listen(QWidget* window, unsigned int nCommand, QString* why)
{
    Close();
    const QString path = SocketPath(why);
    if (path.isEmpty())
        return false;

    // A killed copy leaves its socket file behind. Take the name over only
    // when nothing answers on it: listening replaces the file even while
    // another copy is serving it.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (lstat(encoded.constData(), &st) == 0) {
        const int fd = ConnectTo(encoded, SOCK_NONBLOCK);
        if (fd >= 0 || fd == -EAGAIN) {
            if (fd >= 0)
                close(fd);
            *why = QStringLiteral("another copy listens on %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        *why = QStringLiteral("cannot listen on %1: %2").arg(path, server->errorString());
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CVigilChannel::OnNewConnection);
    m_pServer = server;
    m_strPath = path;
    m_pWindow = window;
    m_nCommand = nCommand;
    return true;
}

void CVigilChannel::Close()
{
    if (!m_pServer)
        return;
    // Closing also removes the socket file.
    m_pServer->close();
    delete m_pServer;
    m_pServer = nullptr;
    m_strPath.clear();
    m_pWindow = nullptr;
}

void CVigilChannel::OnNewConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        // The directory and the socket's mode keep other users out already;
        // the peer's own uid still decides, should either have been opened.
        if (!PeerIsUs(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// One line per connection: the trigger line fires the command, any other
// line is ignored; the peer is let go either way.
void CVigilChannel::OnReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > s_maxLine)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(s_maxLine + 1);
    if (line == s_line && m_pWindow)
        PostCommand(m_pWindow, static_cast<int>(m_nCommand));
    socket->disconnectFromServer();
}

int CVigilChannel::Send(QString* error)
{
    QString why;
    const QString path = SocketPath(&why);
    if (path.isEmpty()) {
        *error = why;
        return 1;
    }
    const int fd = ConnectTo(QFile::encodeName(path), 0);
    if (fd == -ENOENT || fd == -ECONNREFUSED) {
        *error = QStringLiteral("Brisko is not running");
        return 1;
    }
    if (fd < 0) {
        *error = QStringLiteral("cannot reach Brisko at %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(-fd)));
        return 1;
    }
    if (!PeerIsUs(fd)) {
        close(fd);
        *error = QStringLiteral("%1 is served by another user").arg(path);
        return 1;
    }
    const char* p = s_line;
    size_t left = sizeof s_line - 1;
    while (left > 0) {
        // MSG_NOSIGNAL: a copy that goes away meanwhile is an error, not SIGPIPE.
        const ssize_t n = send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = QStringLiteral("cannot write to %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            close(fd);
            return 1;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
    return 0;
}
