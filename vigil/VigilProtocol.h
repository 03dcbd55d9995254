#pragma once

#include <cstddef>

// What `brisko --instant` / `brisko --show` and the running copy say to each
// other over the trigger channel, one request per connection:
//   "instant\n"            evaluate the clipboard
//   "text N\n" + N bytes   evaluate these N bytes
//   "show\n"               show and activate the main window
// The running copy answers "ok\n" and only then carries the request out, so
// a client that has given up and closed (the copy was stopped for longer
// than it waits) gets nothing done late. It closes the connection either way.
const char VIGIL_CLIPBOARD_LINE[] = "instant\n";
const char VIGIL_TEXT_WORD[] = "text ";
const char VIGIL_SHOW_LINE[] = "show\n";
const char VIGIL_TAKEN_LINE[] = "ok\n";

const std::size_t VIGIL_MAX_TEXT = 1 << 20;   // longer texts are refused, not cut
const std::size_t VIGIL_MAX_HEADER = 32;      // "text " and a length fit with room to spare
const int VIGIL_ANSWER_MS = 2000;             // the client gives up after this long
