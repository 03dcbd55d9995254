#pragma once

#include <string>
#include <vector>

// Runs one of the desktop's programs (gsettings, swaymsg, i3-msg) for
// `brisko --setup-trigger`: by its name on PATH with this argument vector,
// never through a shell, so no text in the arguments can change the
// command. No Qt.

const int HELPER_MISSING = -1;   // not installed, or it could not be started
const int HELPER_FAILED = -2;    // ended by a signal, or given up on after the deadline

// The program's exit status with what it wrote to standard output and
// standard error (input is /dev/null); HELPER_MISSING or HELPER_FAILED with
// the reason in *err. Output past a few megabytes is dropped.
int RunHelper(const std::vector<std::string>& argv, int timeoutMs, std::string* out, std::string* err);

// The first line of a helper's message, trimmed, for one line of ours.
std::string FirstLine(const std::string& text);
