#pragma once

#include <string>

// The user's private run-time directory, shared by the single-instance
// marker and the trigger channel: $XDG_RUNTIME_DIR when it is ours and closed
// to others, else "brisko" under the user's cache directory
// ($XDG_CACHE_HOME or ~/.cache), made with mode 0700. Nothing under /tmp:
// there another user could make the name first. Empty, with the reason in
// *why (when why is not null), when no such directory can be used.
// No Qt here: `brisko --instant` uses it before any Qt is set up.
std::string BriskoRuntimeDir(std::string* why);

// The trigger channel's socket in that directory, empty (with *why) when
// there is no directory or the path is too long for a local socket.
std::string BriskoSocketPath(std::string* why);
