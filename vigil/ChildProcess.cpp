/*
 * Starts a program with its output on two pipes and lets the caller follow it without blocking.
 * SpawnInOwnGroup hands over the pid and the reading ends, DrainPipe empties them, and HasEnded
 * looks for the end without reaping. Closing both descriptors and reaping the child are left to
 * the caller.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int SpawnInOwnGroup(const std::vector<std::string>& argv, pid_t* pid, int* out, int* err)
{
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return errno;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        const int failure = errno;
        close(outPipe[0]);
        close(outPipe[1]);
        return failure;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry O_CLOEXEC, so the program keeps 1 and 2 while the
    // pipe's own descriptors close at exec.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int spawned = posix_spawnp(pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Were the writing ends kept open here, read would never report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return spawned;
    }
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    *out = outPipe[0];
    *err = errPipe[0];
    return 0;
}

bool HasEnded(pid_t pid)
{
    // Under WNOHANG waitid also returns 0 for a child still running; si_pid, zeroed beforehand,
    // tells the two apart.
    siginfo_t info {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int DrainPipe(int fd, std::string* into, std::size_t limit, bool drop)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return PIPE_OPEN;
        if (n <= 0)
            return PIPE_CLOSED;
        // *into must not be longer than limit on entry, or this would wrap; the appends below keep
        // it so.
        const std::size_t room = limit - into->size();
        if (static_cast<std::size_t>(n) > room && !drop)
            return PIPE_FULL;
        // With drop, a limit of 10 and 8 bytes held, a read of 5 adds 2 and later ones add
        // nothing, yet the pipe is still emptied so that the writer is not held up.
        into->append(buffer, std::min(static_cast<std::size_t>(n), room));
    }
}
