#pragma once

#include <cstddef>

// What `brisko --instant` and the running copy say to each other over the
// trigger channel, one request per connection:
//   "instant\n"            evaluate the clipboard
//   "text N\n" + N bytes   evaluate these N bytes
// The running copy answers "ok\n" once it has taken the request, and
// closes the connection either way.
const char VIGIL_CLIPBOARD_LINE[] = "instant\n";
const char VIGIL_TEXT_WORD[] = "text ";
const char VIGIL_TAKEN_LINE[] = "ok\n";

const std::size_t VIGIL_MAX_TEXT = 1 << 20;   // longer texts are refused, not cut
const std::size_t VIGIL_MAX_HEADER = 32;      // "text " and a length fit with room to spare
const int VIGIL_ANSWER_MS = 2000;             // the client gives up after this long
