#pragma once

#include <cstddef>

// What `brisko --instant` / `brisko --show` and the running copy say to each
// other over the trigger channel, one request per connection:
//   "instant\n"            evaluate the clipboard
//   "text N\n" + N bytes   evaluate these N bytes
//   "show\n"               show and activate the main window
//   "open N\n" + N bytes   put these N bytes into the editor, then show
//   "eval N\n" + N bytes   evaluate them as the window would, changing nothing
// The running copy answers "ok\n" and only then carries the request out, so
// a client that has given up and closed (the copy was stopped for longer
// than it waits) gets nothing done late. It closes the connection either way.
// An eval request is answered instead with one line (VigilEval.h): the value,
// the error code, or "busy" while an evaluation waits in the define-time
// prompt. open and eval come from the desktop's launcher (brisko-search).
const char VIGIL_CLIPBOARD_LINE[] = "instant\n";
const char VIGIL_TEXT_WORD[] = "text ";
const char VIGIL_SHOW_LINE[] = "show\n";
const char VIGIL_OPEN_WORD[] = "open ";
const char VIGIL_EVAL_WORD[] = "eval ";
const char VIGIL_TAKEN_LINE[] = "ok\n";

const std::size_t VIGIL_MAX_TEXT = 1 << 20;   // longer texts are refused, not cut
// An eval request is evaluated while the window's event loop waits: a
// query of this size takes microseconds. Longer ones, and open requests
// longer than this, are refused.
const std::size_t VIGIL_MAX_QUERY = 4096;
const std::size_t VIGIL_MAX_HEADER = 32;      // "text " and a length fit with room to spare
const int VIGIL_ANSWER_MS = 2000;             // the client gives up after this long
