/*
 * Runs a program to its end or to a deadline while collecting its output and errors. RunHelper
 * drains both pipes in turn with short waits between, then closes them and reaps the child once,
 * whichever way the loop ended. FirstLine cuts a message down to its first line that is not blank.
 */
#include "HelperProgram.h"

#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::size_t MAX_OUT = 8 << 20;    // a sway configuration with all its text is far less
const std::size_t MAX_ERR = 64 << 10;
const int CHECK_MS = 20;                // how often a helper's end is looked for while its pipes stay open

// The monotonic clock does not jump when the system time is set, so a deadline keeps its length.
long long NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

} // namespace

int RunHelper(const std::vector<std::string>& argv, int timeoutMs, std::string* out, std::string* err)
{
    out->clear();
    err->clear();
    pid_t pid = 0;
    int outFd = -1;
    int errFd = -1;
    const int failure = SpawnInOwnGroup(argv, &pid, &outFd, &errFd);
    if (failure != 0) {
        *err = failure == ENOENT ? argv[0] + " is not installed"
                                 : "cannot run " + argv[0] + ": " + std::strerror(failure);
        return HELPER_MISSING;
    }

    // Read until the helper ends, not until its pipes close: a daemon it
    // started (a session bus) may keep them open.
    const long long deadline = NowMs() + timeoutMs;
    bool outOpen = true;
    bool errOpen = true;
    bool timedOut = false;
    for (;;) {
        // The end is looked for before the pipes are drained: what the helper wrote before ending
        // is then already in them. Asked afterwards, its last words could be missed.
        const bool ended = HasEnded(pid);
        if (outOpen)
            outOpen = DrainPipe(outFd, out, MAX_OUT, true) == PIPE_OPEN;
        if (errOpen)
            errOpen = DrainPipe(errFd, err, MAX_ERR, true) == PIPE_OPEN;
        if (ended || (!outOpen && !errOpen && HasEnded(pid)))
            break;
        const long long left = deadline - NowMs();
        if (left <= 0) {
            timedOut = true;
            // The negative number reaches the whole group. The helper is not reaped yet, so the
            // number is still its own.
            kill(-pid, SIGKILL);
            break;
        }
        // poll passes over a negative descriptor; a closed pipe left in would report its hangup at
        // once each time, and the loop would spin.
        pollfd fds[2] = { { outOpen ? outFd : -1, POLLIN, 0 }, { errOpen ? errFd : -1, POLLIN, 0 } };
        poll(fds, 2, static_cast<int>(left < CHECK_MS ? left : CHECK_MS));
    }
    close(outFd);
    close(errFd);
    int status = 0;
    // Reaping waits until here because it frees the pid that HasEnded and kill rely on.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested before the status, which would otherwise report only the SIGKILL sent above.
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
    // Without a newline find gives npos, and the count is still large enough to take the rest of
    // the text.
    std::string line = text.substr(first, text.find('\n', first) - first);
    line.erase(line.find_last_not_of(blank) + 1);
    return line;
}
