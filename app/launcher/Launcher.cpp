// brisko: the program users start. It answers the options itself and
// otherwise becomes the window program (same process, same arguments), so a
// short-lived `brisko --instant` never loads Qt.

#include "CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#ifndef BRISKO_WINDOW_PROGRAM
#error "BRISKO_WINDOW_PROGRAM: the window program's path relative to this program's directory"
#endif

int main(int argc, char** argv)
{
    const int status = HandleCommandLine(argc, argv);
    if (status != RUN_WINDOW)
        return status;

    // Beside this program's own file, never through PATH or the
    // environment: a copy in the build tree starts the build's window.
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "brisko: cannot find its own program file: %s\n", std::strerror(errno));
        return 1;
    }
    self[n] = '\0';
    std::string window(self);
    window.erase(window.rfind('/') + 1);
    window += BRISKO_WINDOW_PROGRAM;
    execv(window.c_str(), argv);
    std::fprintf(stderr, "brisko: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
    return 1;
}
