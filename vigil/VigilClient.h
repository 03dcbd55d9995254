#pragma once

#include <cstddef>
#include <string>

// The short-lived side of the trigger channel, for `brisko --instant` and
// `brisko --show`. No Qt: it runs before, and instead of, any Qt set-up.

// Hands the running copy one request: the clipboard when text is null, else
// the length bytes at text. 0 once the copy has taken it; 1 with a message
// for people in *error when no copy runs, it does not answer within
// VIGIL_ANSWER_MS, or it refuses.
int VigilSendRequest(const char* text, std::size_t length, std::string* error);

// Asks the running copy to show and activate its main window; 0 and 1 as
// for VigilSendRequest.
int VigilSendShow(std::string* error);

const int VIGIL_NO_COPY = 2;   // no copy runs: nothing listens on the channel

// The desktop launcher's requests (brisko-search), of at most
// VIGIL_MAX_QUERY bytes. Open: the running copy puts the text into its
// editor and shows its window; 0 once taken, VIGIL_NO_COPY, or 1 with
// *error. Eval: it evaluates the text with its options and variables and
// changes none; 0 with its answer line (VigilEval.h) in *answer,
// VIGIL_NO_COPY, or 1 with *error, also when no answer came within
// timeoutMs.
int VigilSendOpen(const char* text, std::size_t length, std::string* error);
int VigilSendEval(const char* text, std::size_t length, int timeoutMs, std::string* answer, std::string* error);

enum WaylandClipboard {
    WC_TEXT,         // *text holds the clipboard's text
    WC_NO_TEXT,      // wl-paste says the clipboard holds nothing, or nothing as text
    WC_FAILED,       // wl-paste failed (no compositor, no seat, a crash): *why says how
    WC_UNAVAILABLE,  // wl-paste is not installed or could not be run
    WC_TOO_LONG,     // over VIGIL_MAX_TEXT bytes
    WC_NO_ANSWER,    // the program that copied it did not hand it over in time
};

// The clipboard as the Wayland compositor holds it now, through
// `wl-paste --no-newline --type text` (wl-clipboard), given up after
// timeoutMs. The text is what wl-paste wrote by the time it exited, whatever
// the helpers it forked still hold open. For WC_FAILED, *why is wl-paste's
// own message on one line, a few hundred bytes at most. X clients of a
// Wayland session may see a stale copy of the clipboard.
WaylandClipboard ReadWaylandClipboard(std::string* text, std::string* why, int timeoutMs);
