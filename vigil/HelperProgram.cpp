#include "HelperProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::size_t MAX_OUT = 8 << 20;    // a sway configuration with all its text is far less
const std::size_t MAX_ERR = 64 << 10;
const int CHECK_MS = 20;                // how often a helper's end is looked for while its pipes stay open

long long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Reads what fd holds now; false once it is closed.
bool Drain(int fd, std::string* into, std::size_t limit)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        if (n <= 0)
            return false;
        const std::size_t room = limit - into->size();
        into->append(buffer, static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room);
    }
}

// True once pid has ended; it stays a zombie until reaped, so its number
// (and its group's) is not given to another process meanwhile.
bool Ended(pid_t pid)
{
    siginfo_t info {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

} // namespace

int RunHelper(const std::vector<std::string>& argv, int timeoutMs, std::string* out, std::string* err)
{
    out->clear();
    err->clear();
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        *err = std::string("cannot make a pipe: ") + std::strerror(errno);
        return HELPER_MISSING;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *err = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(outPipe[0]);
        close(outPipe[1]);
        return HELPER_MISSING;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // A group of its own, so that giving up ends whatever it started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        *err = spawned == ENOENT ? argv[0] + " is not installed"
                                 : "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return HELPER_MISSING;
    }
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

    // Read until the helper ends, not until its pipes close: a daemon it
    // started (a session bus) may keep them open.
    const long long deadline = NowMs() + timeoutMs;
    bool outOpen = true;
    bool errOpen = true;
    bool timedOut = false;
    for (;;) {
        const bool ended = Ended(pid);
        if (outOpen)
            outOpen = Drain(outPipe[0], out, MAX_OUT);
        if (errOpen)
            errOpen = Drain(errPipe[0], err, MAX_ERR);
        if (ended || (!outOpen && !errOpen && Ended(pid)))
            break;
        const long long left = deadline - NowMs();
        if (left <= 0) {
            timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[2] = { { outOpen ? outPipe[0] : -1, POLLIN, 0 }, { errOpen ? errPipe[0] : -1, POLLIN, 0 } };
        poll(fds, 2, static_cast<int>(left < CHECK_MS ? left : CHECK_MS));
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        *err = argv[0] + " did not finish within " + std::to_string(timeoutMs / 1000) + " s";
        return HELPER_FAILED;
    }
    if (WIFSIGNALED(status)) {
        *err = argv[0] + " ended by " + strsignal(WTERMSIG(status));
        return HELPER_FAILED;
    }
    return WEXITSTATUS(status);
}

std::string FirstLine(const std::string& text)
{
    const char* const blank = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos)
        return std::string();
    std::string line = text.substr(first, text.find('\n', first) - first);
    line.erase(line.find_last_not_of(blank) + 1);
    return line;
}
