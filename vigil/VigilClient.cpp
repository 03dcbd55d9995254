#include "VigilClient.h"

#include "RuntimeDir.h"
#include "VigilProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

int MsLeft(long long deadline)
{
    const long long left = deadline - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false when it passed first.
bool Await(int fd, short events, long long deadline)
{
    for (;;) {
        pollfd p { fd, events, 0 };
        const int n = poll(&p, 1, MsLeft(deadline));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// A connected socket, or -1 with *error. A copy that is stopped or busy
// lets its backlog fill: then connecting is retried until the deadline.
int Connect(const std::string& path, long long deadline, std::string* error)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *error = std::string("cannot make a socket: ") + std::strerror(errno);
            return -1;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        const int code = errno;
        close(fd);
        if (code == ENOENT || code == ECONNREFUSED) {
            *error = "Brisko is not running";
            return -1;
        }
        if (code != EAGAIN && code != EINTR) {
            *error = "cannot reach Brisko at " + path + ": " + std::strerror(code);
            return -1;
        }
        if (MsLeft(deadline) == 0) {
            *error = "Brisko does not answer (gave up after 2 s)";
            return -1;
        }
        usleep(5000);
    }
}

bool PeerIsUs(int fd)
{
    ucred cred {};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred
        && cred.uid == getuid();
}

// Moves n bytes through io(done), a send or a receive of what is left after
// done bytes, waiting for the socket while it would block; false on an
// error, at the end of the stream or past the deadline.
template <typename Io> bool Transfer(int fd, short events, std::size_t n, long long deadline, Io io)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = io(done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            if (!Await(fd, events, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool SendAll(int fd, const char* p, std::size_t n, long long deadline)
{
    // MSG_NOSIGNAL: a copy that goes away meanwhile is an error, not SIGPIPE.
    return Transfer(fd, POLLOUT, n, deadline,
                    [&](std::size_t done) { return send(fd, p + done, n - done, MSG_NOSIGNAL); });
}

// True when the copy said it took the request before closing.
bool ReadTaken(int fd, long long deadline)
{
    char answer[sizeof VIGIL_TAKEN_LINE];
    const std::size_t n = sizeof answer - 1;
    return Transfer(fd, POLLIN, n, deadline, [&](std::size_t done) { return recv(fd, answer + done, n - done, 0); })
        && std::memcmp(answer, VIGIL_TAKEN_LINE, n) == 0;
}

// Hands message over and waits for the copy to say it took it.
int Exchange(const std::string& message, std::string* error)
{
    std::string why;
    const std::string path = BriskoSocketPath(&why);
    if (path.empty()) {
        *error = why;
        return 1;
    }
    const long long deadline = NowMs() + VIGIL_ANSWER_MS;
    const int fd = Connect(path, deadline, error);
    if (fd < 0)
        return 1;
    if (!PeerIsUs(fd)) {
        close(fd);
        *error = path + " is served by another user";
        return 1;
    }
    bool ok = SendAll(fd, message.data(), message.size(), deadline);
    if (ok)
        ok = ReadTaken(fd, deadline);
    const bool late = MsLeft(deadline) == 0;
    close(fd);
    if (!ok) {
        *error = late ? "Brisko does not answer (gave up after 2 s)" : "Brisko did not take the request";
        return 1;
    }
    return 0;
}

} // namespace

int VigilSendRequest(const char* text, std::size_t length, std::string* error)
{
    if (!text)
        return Exchange(VIGIL_CLIPBOARD_LINE, error);
    if (length > VIGIL_MAX_TEXT) {
        *error = "the text is longer than " + std::to_string(VIGIL_MAX_TEXT) + " bytes";
        return 1;
    }
    std::string message = VIGIL_TEXT_WORD + std::to_string(length) + "\n";
    message.append(text, length);
    return Exchange(message, error);
}

int VigilSendShow(std::string* error) { return Exchange(VIGIL_SHOW_LINE, error); }

WaylandClipboard ReadWaylandClipboard(std::string* text, int timeoutMs)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return WC_UNAVAILABLE;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = { const_cast<char*>("wl-paste"), const_cast<char*>("--no-newline"),
                     const_cast<char*>("--type"), const_cast<char*>("text"), nullptr };
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "wl-paste", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return WC_UNAVAILABLE;
    }

    const long long deadline = NowMs() + timeoutMs;
    text->clear();
    bool tooLong = false;
    bool timedOut = false;
    char buffer[65536];
    for (;;) {
        if (!Await(out[0], POLLIN, deadline)) {
            timedOut = true;
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (text->size() + static_cast<std::size_t>(n) > VIGIL_MAX_TEXT) {
            tooLong = true;
            break;
        }
        text->append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (timedOut || tooLong)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooLong)
        return WC_TOO_LONG;
    if (timedOut)
        return WC_NO_ANSWER;
    // 127: the shell-style "could not run"; wl-paste itself says 1 for an
    // empty clipboard or one without text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return WC_UNAVAILABLE;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? WC_TEXT : WC_NO_TEXT;
}
