#include "VigilChannel.h"

#include "CommandEvent.h"
#include "RuntimeDir.h"
#include "VigilProtocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct CVigilChannel::Peer {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray buffer;
    qint64 started = 0;    // ms on the channel's clock
    qint64 lastData = 0;
};

namespace {

const int s_acceptsPerWake = 64;   // then the event loop gets its turn

qint64 NowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

sockaddr_un AddressOf(const QByteArray& path)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return addr;
}

bool PeerIsUs(int fd)
{
    ucred cred {};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred
        && cred.uid == getuid();
}

// True when something accepts connections at path (or has a full backlog).
bool SomeoneListens(const QByteArray& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const sockaddr_un addr = AddressOf(path);
    const bool listens = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN;
    close(fd);
    return listens;
}

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace

CVigilChannel::CVigilChannel()
{
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(100);
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_pAcceptNotifier)
            m_pAcceptNotifier->setEnabled(true);
        OnAcceptable();
    });
    m_peerTimer.setInterval(PEER_IDLE_MS / 4);
    connect(&m_peerTimer, &QTimer::timeout, this, &CVigilChannel::OnPeerTimer);
}

CVigilChannel::~CVigilChannel() { Close(); }

QString CVigilChannel::SocketPath(QString* why)
{
    std::string reason;
    const std::string path = BriskoSocketPath(&reason);
    if (path.empty() && why)
        *why = QString::fromStdString(reason);
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool CVigilChannel::Listen(QWidget* window, unsigned int nCommand, unsigned int nShowCommand, QString* why)
{
    Close();
    const QString path = SocketPath(why);
    if (path.isEmpty())
        return false;

    // A killed copy leaves its socket file behind. Take the name over only
    // when nothing answers on it: binding anew would steal it from a copy
    // that still serves it.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st;
    if (lstat(encoded.constData(), &st) == 0) {
        if (SomeoneListens(encoded)) {
            *why = QStringLiteral("another copy listens on %1").arg(path);
            return false;
        }
        unlink(encoded.constData());
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *why = QStringLiteral("cannot make a socket: %1").arg(ErrnoText(errno));
        return false;
    }
    const sockaddr_un addr = AddressOf(encoded);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || chmod(encoded.constData(), 0600) != 0
        || listen(fd, 64) != 0) {
        *why = QStringLiteral("cannot listen on %1: %2").arg(path, ErrnoText(errno));
        close(fd);
        unlink(encoded.constData());
        return false;
    }
    m_nListenFd = fd;
    m_pAcceptNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_pAcceptNotifier, &QSocketNotifier::activated, this, &CVigilChannel::OnAcceptable);
    m_strPath = path;
    m_pWindow = window;
    m_nCommand = nCommand;
    m_nShowCommand = nShowCommand;
    return true;
}

void CVigilChannel::Close()
{
    m_acceptRetry.stop();
    m_peerTimer.stop();
    m_peers.clear();
    if (m_nListenFd < 0)
        return;
    delete m_pAcceptNotifier;
    m_pAcceptNotifier = nullptr;
    close(m_nListenFd);
    m_nListenFd = -1;
    unlink(QFile::encodeName(m_strPath).constData());
    m_strPath.clear();
    m_pWindow = nullptr;
    m_bPosted = false;
    m_bHasText = false;
    m_text = QByteArray();
    m_bOpenPosted = false;
    m_openText = QByteArray();
}

void CVigilChannel::OnAcceptable()
{
    for (int n = 0; n < s_acceptsPerWake && m_nListenFd >= 0; ++n) {
        const int fd = accept4(m_nListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int code = errno;
            if (code == EAGAIN || code == EWOULDBLOCK)
                return;
            if (code == EINTR || code == ECONNABORTED || code == EPROTO)
                continue;
            // Out of descriptors or memory: the listener stays. Letting the
            // oldest peer go frees one; with none to let go, wait a little
            // instead of spinning on a socket that stays readable.
            if (!m_peers.empty()) {
                Drop(m_peers.front().get());
                continue;
            }
            m_pAcceptNotifier->setEnabled(false);
            m_acceptRetry.start();
            return;
        }
        // The directory and the socket's mode keep other users out already;
        // the peer's own uid still decides, should either have been opened.
        if (!PeerIsUs(fd)) {
            close(fd);
            continue;
        }
        if (static_cast<int>(m_peers.size()) >= MAX_PEERS)
            Drop(m_peers.front().get());
        auto peer = std::make_unique<Peer>();
        Peer* p = peer.get();
        p->fd = fd;
        p->started = p->lastData = NowMs();
        p->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(p->notifier.get(), &QSocketNotifier::activated, this, [this, p] { OnReadable(p); });
        m_peers.push_back(std::move(peer));
        if (!m_peerTimer.isActive())
            m_peerTimer.start();
        // A client sends at once: its request is usually there already.
        OnReadable(p);
    }
}

void CVigilChannel::OnReadable(Peer* peer)
{
    bool closed = false;
    for (;;) {
        // Never more than the longest request: the rest is not read.
        const qsizetype room = static_cast<qsizetype>(VIGIL_MAX_HEADER + VIGIL_MAX_TEXT) - peer->buffer.size();
        if (room <= 0)
            break;
        char chunk[65536];
        const ssize_t n = recv(peer->fd, chunk, static_cast<size_t>(qMin<qsizetype>(room, sizeof chunk)), 0);
        if (n > 0) {
            peer->buffer.append(chunk, n);
            peer->lastData = NowMs();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        closed = true;
        break;
    }
    bool bad = false;
    QByteArray text;
    const Request request = Judge(peer, &text, &bad);
    if (request == RQ_EVAL) {
        // Read-only: the answer is the carrying out, and nothing is left
        // to do for a client that has gone. It fits a fresh socket whole.
        const std::string answer = m_evaluator(text) + '\n';
        send(peer->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        Drop(peer);
    } else if (request != RQ_NONE) {
        // Answered before it is carried out: the answer to a client that
        // gave up and closed (this copy was stopped or busy for longer than
        // it waits) fails, and its request is not done late. Three bytes on
        // a fresh socket fit whole.
        const ssize_t sent = send(peer->fd, VIGIL_TAKEN_LINE, sizeof VIGIL_TAKEN_LINE - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        Drop(peer);
        if (sent == static_cast<ssize_t>(sizeof VIGIL_TAKEN_LINE - 1))
            Take(request, std::move(text));
    } else if (bad || closed) {
        Drop(peer);
    }
}

CVigilChannel::Request CVigilChannel::Judge(const Peer* peer, QByteArray* text, bool* bad) const
{
    const QByteArray& b = peer->buffer;
    const qsizetype end = b.indexOf('\n');
    if (end < 0) {
        *bad = b.size() > static_cast<qsizetype>(VIGIL_MAX_HEADER);
        return RQ_NONE;
    }
    if (end >= static_cast<qsizetype>(VIGIL_MAX_HEADER)) {
        *bad = true;
        return RQ_NONE;
    }
    const qsizetype headerSize = end + 1;
    const QByteArray header = b.left(headerSize);
    if (header == VIGIL_CLIPBOARD_LINE)
        return RQ_CLIPBOARD;
    if (header == VIGIL_SHOW_LINE) {
        *bad = !m_nShowCommand;
        return m_nShowCommand ? RQ_SHOW : RQ_NONE;
    }
    // "WORD N\n" and N bytes, each kind with its own bound.
    struct Counted {
        const char* word;
        std::size_t wordSize;
        Request request;
        std::size_t limit;
    };
    const Counted counted[] = {
        { VIGIL_TEXT_WORD, sizeof VIGIL_TEXT_WORD - 1, RQ_TEXT, VIGIL_MAX_TEXT },
        { VIGIL_OPEN_WORD, sizeof VIGIL_OPEN_WORD - 1, m_nOpenCommand ? RQ_OPEN : RQ_NONE, VIGIL_MAX_QUERY },
        { VIGIL_EVAL_WORD, sizeof VIGIL_EVAL_WORD - 1, m_evaluator ? RQ_EVAL : RQ_NONE, VIGIL_MAX_QUERY },
    };
    const Counted* kind = nullptr;
    for (const Counted& c : counted)
        if (b.startsWith(c.word))
            kind = &c;
    const qsizetype word = kind ? static_cast<qsizetype>(kind->wordSize) : 0;
    const QByteArray digits = b.mid(word, end - word);
    bool number = kind && kind->request != RQ_NONE && !digits.isEmpty() && digits.size() <= 7;
    for (char c : digits)
        number = number && c >= '0' && c <= '9';
    const qsizetype length = number ? digits.toLongLong() : -1;
    if (length < 0 || length > static_cast<qsizetype>(kind->limit)) {
        *bad = true;
        return RQ_NONE;
    }
    if (b.size() < headerSize + length)
        return RQ_NONE;
    *text = b.mid(headerSize, length);
    return kind->request;
}

void CVigilChannel::Take(Request request, QByteArray text)
{
    if (!m_pWindow)
        return;
    // Showing twice is showing once: every show request is posted.
    if (request == RQ_SHOW) {
        PostCommand(m_pWindow, static_cast<int>(m_nShowCommand));
        return;
    }
    // As for evaluations: the newest text replaces one not yet taken.
    if (request == RQ_OPEN) {
        m_openText = std::move(text);
        if (!m_bOpenPosted) {
            m_bOpenPosted = true;
            PostCommand(m_pWindow, static_cast<int>(m_nOpenCommand));
        }
        return;
    }
    // A newer request replaces one whose command has not been handled yet:
    // a burst of triggers costs one evaluation, not a queue of them.
    m_bHasText = request == RQ_TEXT;
    m_text = std::move(text);
    if (!m_bPosted) {
        m_bPosted = true;
        PostCommand(m_pWindow, static_cast<int>(m_nCommand));
    }
}

bool CVigilChannel::TakeText(QByteArray* text)
{
    if (!m_bPosted)
        return false;
    m_bPosted = false;
    const bool hasText = m_bHasText;
    m_bHasText = false;
    if (hasText)
        *text = std::move(m_text);
    m_text = QByteArray();
    return hasText;
}

void CVigilChannel::ServeSearch(Evaluator evaluator, unsigned int nOpenCommand)
{
    m_evaluator = std::move(evaluator);
    m_nOpenCommand = nOpenCommand;
}

bool CVigilChannel::TakeOpenText(QByteArray* text)
{
    if (!m_bOpenPosted)
        return false;
    m_bOpenPosted = false;
    *text = std::move(m_openText);
    m_openText = QByteArray();
    return true;
}

void CVigilChannel::OnPeerTimer()
{
    const qint64 now = NowMs();
    for (size_t i = 0; i < m_peers.size();) {
        Peer* peer = m_peers[i].get();
        if (now - peer->lastData >= PEER_IDLE_MS || now - peer->started >= PEER_TOTAL_MS)
            Drop(peer);
        else
            ++i;
    }
}

void CVigilChannel::Drop(Peer* peer)
{
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it)
        if (it->get() == peer) {
            // Often called from the notifier's own signal: it goes later.
            peer->notifier->setEnabled(false);
            peer->notifier.release()->deleteLater();
            close(peer->fd);
            m_peers.erase(it);
            break;
        }
    if (m_peers.empty())
        m_peerTimer.stop();
}
