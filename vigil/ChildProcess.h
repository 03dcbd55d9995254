#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A desktop program run for a moment (wl-paste, gsettings, swaymsg): found
// on PATH and given its arguments as they are, never through a shell. No Qt.

// Starts argv[0] with input from /dev/null and its output and error each
// into a pipe whose reading end, non-blocking, comes back in *out and *err.
// It gets a process group of its own, so that giving up on it can end
// whatever it started too (kill(-pid)). 0, or the errno of the failure
// (ENOENT: not installed), with nothing left open.
int SpawnInOwnGroup(const std::vector<std::string>& argv, pid_t* pid, int* out, int* err);

// True once pid has ended. It stays a zombie until reaped, so its number
// (and its group's) is not given to another process meanwhile.
bool HasEnded(pid_t pid);

enum { PIPE_OPEN, PIPE_CLOSED, PIPE_FULL };

// Reads what the non-blocking fd holds now into *into, without waiting.
// PIPE_FULL when more than limit bytes in all come, or, with drop, reads on
// and keeps only the first limit.
int DrainPipe(int fd, std::string* into, std::size_t limit, bool drop);
