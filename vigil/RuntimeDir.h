#pragma once

#include <string>

// The user's private run-time directory, shared by the single-instance
// marker and the trigger channel: $XDG_RUNTIME_DIR when it is ours, closed
// to others and where no one else can move it away, else "brisko"
// under the user's cache directory ($XDG_CACHE_HOME or ~/.cache, the home
// from the password database when HOME names no directory), made with mode
// 0700. Every directory from / down to that one, links followed, must be
// ours or root's and writable by no one else: not even /tmp, where another
// user could make the name first. That one comes back with the links on
// its way resolved; $XDG_RUNTIME_DIR comes back as it is set.
// Empty, with the reason in *why (when why is not null), when no such
// directory can be used.
// No Qt here: `brisko --instant` uses it before any Qt is set up.
std::string BriskoRuntimeDir(std::string* why);

// The trigger channel's socket in that directory, empty (with *why) when
// there is no directory or the path is too long for a local socket.
std::string BriskoSocketPath(std::string* why);
