#include "VigilClient.h"

#include "ChildProcess.h"
#include "RuntimeDir.h"
#include "Utf8Cut.h"
#include "VigilProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string GaveUp(int timeoutMs)
{
    const std::string after = timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                                    : std::to_string(timeoutMs) + " ms";
    return "Brisko does not answer (gave up after " + after + ")";
}

// A connected socket, or -1 with *error, and *absent set when no copy runs.
// A copy that is stopped or busy lets its backlog fill: then connecting is
// retried until the deadline.
int Connect(const std::string& path, long long deadline, int timeoutMs, bool* absent, std::string* error)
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
            *absent = true;
            return -1;
        }
        if (code != EAGAIN && code != EINTR) {
            *error = "cannot reach Brisko at " + path + ": " + std::strerror(code);
            return -1;
        }
        if (MsLeft(deadline) == 0) {
            *error = GaveUp(timeoutMs);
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

// The copy's one-line answer before it closes, its line end dropped; false
// when none comes whole by the deadline.
bool ReadAnswer(int fd, long long deadline, std::string* line)
{
    line->clear();
    for (;;) {
        char buffer[VIGIL_MAX_HEADER];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            line->append(buffer, static_cast<std::size_t>(got));
            const std::size_t end = line->find('\n');
            if (end != std::string::npos) {
                line->resize(end);
                return true;
            }
            if (line->size() > VIGIL_MAX_HEADER)
                return false;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            if (!Await(fd, POLLIN, deadline))
                return false;
        } else {
            return false;
        }
    }
}

// Hands message over and waits up to timeoutMs for the copy's answer: 0
// with it in *answer; VIGIL_NO_COPY when no copy runs, else 1, with *error.
int Ask(const std::string& message, int timeoutMs, std::string* answer, std::string* error)
{
    std::string why;
    const std::string path = BriskoSocketPath(&why);
    if (path.empty()) {
        *error = why;
        return 1;
    }
    const long long deadline = NowMs() + timeoutMs;
    bool absent = false;
    const int fd = Connect(path, deadline, timeoutMs, &absent, error);
    if (fd < 0)
        return absent ? VIGIL_NO_COPY : 1;
    if (!PeerIsUs(fd)) {
        close(fd);
        *error = path + " is served by another user";
        return 1;
    }
    bool ok = SendAll(fd, message.data(), message.size(), deadline);
    if (ok)
        ok = ReadAnswer(fd, deadline, answer);
    const bool late = MsLeft(deadline) == 0;
    close(fd);
    if (!ok) {
        *error = late ? GaveUp(timeoutMs) : "Brisko did not take the request";
        return 1;
    }
    return 0;
}

// A request the copy takes with "ok": 0 once taken, else as Ask.
int Exchange(const std::string& message, std::string* error)
{
    std::string answer;
    const int status = Ask(message, VIGIL_ANSWER_MS, &answer, error);
    if (status == 0 && answer + '\n' != VIGIL_TAKEN_LINE) {
        *error = "Brisko did not take the request";
        return 1;
    }
    return status;
}

// "WORD N\n" and the N bytes.
std::string Counted(const char* word, const char* text, std::size_t length)
{
    std::string message = word + std::to_string(length) + "\n";
    message.append(text, length);
    return message;
}

// What wl-paste says last, with status 1, of a clipboard that holds nothing
// or nothing as text: 2.x says "No selection", 1.x "Nothing is copied", both
// the last. Anything else it ends with is a failure to be shown.
const char* const s_noTextSaid[] = { "No selection", "Nothing is copied", "No suitable type of content copied" };

const std::size_t MAX_SAID = 4096;    // of wl-paste's standard error, kept; the rest is read and dropped
const std::size_t MAX_REASON = 300;   // of that, shown

std::string Trimmed(const std::string& text)
{
    const char* const blank = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// wl-paste's message for one line of ours: its lines joined by "; ", other
// control bytes as blanks, cut at MAX_REASON bytes; and how it ended when
// that was a signal, or when it said nothing.
std::string Reason(const std::string& said, int status)
{
    std::string line;
    for (std::size_t begin = 0; begin < said.size();) {
        std::size_t end = said.find('\n', begin);
        if (end == std::string::npos)
            end = said.size();
        const std::string part = Trimmed(said.substr(begin, end - begin));
        if (!part.empty())
            line += (line.empty() ? "" : "; ") + part;
        begin = end + 1;
    }
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    if (line.size() > MAX_REASON) {
        line.resize(Utf8Cut(line.c_str(), MAX_REASON));
        line += "...";
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const std::string ending = std::string(strsignal(signal)) + " (signal " + std::to_string(signal) + ")";
        return line.empty() ? ending : line + "; " + ending;
    }
    return line.empty() ? "exit status " + std::to_string(WEXITSTATUS(status)) : line;
}

// Whether the last line wl-paste wrote is one of s_noTextSaid, whole.
bool SaysNoText(const std::string& said)
{
    const std::string message = Trimmed(said);
    const std::size_t lineEnd = message.rfind('\n');
    const std::string last = Trimmed(lineEnd == std::string::npos ? message : message.substr(lineEnd + 1));
    for (const char* words : s_noTextSaid)
        if (last == words)
            return true;
    return false;
}

} // namespace

int VigilSendRequest(const char* text, std::size_t length, std::string* error)
{
    if (!text)
        return Exchange(VIGIL_CLIPBOARD_LINE, error) ? 1 : 0;
    if (length > VIGIL_MAX_TEXT) {
        *error = "the text is longer than " + std::to_string(VIGIL_MAX_TEXT) + " bytes";
        return 1;
    }
    return Exchange(Counted(VIGIL_TEXT_WORD, text, length), error) ? 1 : 0;
}

int VigilSendShow(std::string* error) { return Exchange(VIGIL_SHOW_LINE, error) ? 1 : 0; }

int VigilSendOpen(const char* text, std::size_t length, std::string* error)
{
    if (length > VIGIL_MAX_QUERY) {
        *error = "the text is longer than " + std::to_string(VIGIL_MAX_QUERY) + " bytes";
        return 1;
    }
    return Exchange(Counted(VIGIL_OPEN_WORD, text, length), error);
}

int VigilSendEval(const char* text, std::size_t length, int timeoutMs, std::string* answer, std::string* error)
{
    if (length > VIGIL_MAX_QUERY) {
        *error = "the text is longer than " + std::to_string(VIGIL_MAX_QUERY) + " bytes";
        return 1;
    }
    return Ask(Counted(VIGIL_EVAL_WORD, text, length), timeoutMs, answer, error);
}

WaylandClipboard ReadWaylandClipboard(std::string* text, std::string* why, int timeoutMs)
{
    text->clear();
    why->clear();
    // Its own group, so that giving up also ends the helper it forks (a
    // `cat` that may be waiting for the owner of the copy).
    pid_t pid = 0;
    int outFd = -1;
    int errFd = -1;
    if (SpawnInOwnGroup({ "wl-paste", "--no-newline", "--type", "text" }, &pid, &outFd, &errFd) != 0)
        return WC_UNAVAILABLE;

    // The read ends when wl-paste does, not at the end of its output: a
    // helper it forked may hold the pipe open after it has exited. A kernel
    // without process descriptors has it looked at every 10 ms instead.
    // (glibc 2.36's <sys/pidfd.h> declares pidfd_open without extern "C".)
    const int endFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const long long deadline = NowMs() + timeoutMs;
    std::string said;
    bool outOpen = true;
    bool errOpen = true;
    bool tooLong = false;
    bool timedOut = false;
    for (;;) {
        // Looked at before reading, so that all it wrote is read after it ended.
        const bool ended = HasEnded(pid);
        if (outOpen) {
            const int got = DrainPipe(outFd, text, VIGIL_MAX_TEXT, false);
            tooLong = got == PIPE_FULL;
            outOpen = got == PIPE_OPEN;
        }
        if (errOpen)
            errOpen = DrainPipe(errFd, &said, MAX_SAID, true) == PIPE_OPEN;
        if (ended || tooLong)
            break;
        const int left = MsLeft(deadline);
        if (left == 0) {
            timedOut = true;
            break;
        }
        pollfd watched[3];
        nfds_t n = 0;
        if (outOpen)
            watched[n++] = { outFd, POLLIN, 0 };
        if (errOpen)
            watched[n++] = { errFd, POLLIN, 0 };
        if (endFd >= 0)
            watched[n++] = { endFd, POLLIN, 0 };
        poll(watched, n, endFd >= 0 ? left : std::min(left, 10));
    }
    if (endFd >= 0)
        close(endFd);
    close(outFd);
    close(errFd);
    // What is left of the group has no one to write to now.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooLong || timedOut) {
        text->clear();
        return tooLong ? WC_TOO_LONG : WC_NO_ANSWER;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return WC_TEXT;
    text->clear();
    // 127: the shell-style "could not run".
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return WC_UNAVAILABLE;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1 && SaysNoText(said))
        return WC_NO_TEXT;
    *why = Reason(said, status);
    return WC_FAILED;
}
