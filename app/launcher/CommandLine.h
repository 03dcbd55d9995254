#pragma once

// brisko's options, read the same by the small `brisko` program and by the
// window program it starts. No Qt here: `brisko --instant` is answered
// before, and instead of, any Qt set-up.

const int RUN_WINDOW = -1;

// RUN_WINDOW when there are no options and the window is to run; otherwise
// the option has been carried out (or refused, with a message) and this is
// the exit status.
int HandleCommandLine(int argc, char** argv);
