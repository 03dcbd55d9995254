#include "CommandLine.h"

#include "BriskoVersion.h"
#include "DataControl.h"
#include "TriggerSetup.h"
#include "VigilClient.h"
#include "VigilProtocol.h"
#include "WaylandSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const s_usage =
    "Usage: brisko [--instant [TEXT] | --show | --setup-trigger [KEY | --remove] |\n"
    "              --help | --version]\n"
    "  --instant         show the result of the expression on the clipboard in\n"
    "                    the running copy's popup (for a desktop shortcut)\n"
    "  --instant TEXT    the same for TEXT instead of the clipboard\n"
    "  --show            show the running copy's hidden window and give it the\n"
    "                    focus, as the tray menu's show does (for a shortcut)\n"
    "  --setup-trigger [KEY]\n"
    "                    make KEY (F10 if not given; Super+F10, Ctrl+Alt+K...)\n"
    "                    this desktop's shortcut to brisko --instant, beside the\n"
    "                    others: in GNOME's settings, in the running sway; for\n"
    "                    i3, KDE Plasma, Hyprland and Xfce it says how\n"
    "  --setup-trigger --remove\n"
    "                    take that shortcut away again\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "In a Wayland session --instant reads the clipboard from the compositor,\n"
    "through wl-paste (wl-clipboard) where it offers no data-control protocol\n"
    "(GNOME). --instant and --show give up after 2 s when the running copy\n"
    "does not answer. Exit status 0 when the copy took the request or the\n"
    "clipboard holds no text; 1 otherwise, with the reason (wl-paste's own\n"
    "when it could not read the clipboard).\n"
    "--setup-trigger: exit status 0 once set up or removed; 1 when it could\n"
    "not be (the key taken, the desktop unknown or set up by hand, a program\n"
    "missing), with the reason; 2 for a KEY it cannot read.\n";

// The compositor's clipboard: on a connection of our own where it offers
// data-control, without starting a process; through wl-paste where it does
// not (mutter) or cannot be reached, and wl-paste then says why. *direct
// tells which read it was.
WaylandClipboard ReadCompositorClipboard(std::string* text, std::string* why, bool* direct)
{
    *direct = true;
    switch (ReadDataControlClipboard(text, why, 1000, VIGIL_MAX_TEXT)) {
    case DC_TEXT:
        return WC_TEXT;
    case DC_NO_TEXT:
        return WC_NO_TEXT;
    case DC_FAILED:
        return WC_FAILED;
    case DC_TOO_LONG:
        return WC_TOO_LONG;
    case DC_NO_ANSWER:
        return WC_NO_ANSWER;
    case DC_UNAVAILABLE:
    case DC_PENDING:
        break;
    }
    *direct = false;
    return ReadWaylandClipboard(text, why, 1000);
}

// `brisko --instant [TEXT]`: a short-lived client of the running copy.
int SendInstant(const char* text)
{
    std::string error;
    std::string clipboard;
    bool direct = false;
    if (!text && IsWaylandSession()) {
        // X clients of a Wayland session see a stale clipboard until an X
        // window gets the focus: read it from the compositor here instead.
        switch (ReadCompositorClipboard(&clipboard, &error, &direct)) {
        case WC_TEXT:
            text = clipboard.c_str();
            break;
        case WC_NO_TEXT:
            // Nothing to evaluate is no failure of the shortcut.
            std::fputs("brisko: the clipboard holds no text\n", stderr);
            return 0;
        case WC_FAILED:
            std::fprintf(stderr, "brisko: cannot read the clipboard: %s%s\n", direct ? "" : "wl-paste: ",
                         error.c_str());
            return 1;
        case WC_NO_ANSWER:
            std::fputs("brisko: the program that owns the clipboard does not hand it over\n", stderr);
            return 1;
        case WC_TOO_LONG:
            std::fprintf(stderr, "brisko: the clipboard text is longer than %zu bytes\n", VIGIL_MAX_TEXT);
            return 1;
        case WC_UNAVAILABLE:
            // The running copy reads the X clipboard instead, which may be stale.
            std::fputs("brisko: wl-paste (wl-clipboard) is missing; reading the X clipboard\n", stderr);
            break;
        }
    }
    const std::size_t length = text == clipboard.c_str() ? clipboard.size() : text ? std::strlen(text) : 0;
    if (VigilSendRequest(text, length, &error) != 0) {
        std::fprintf(stderr, "brisko: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// `brisko --show`: the same client, another request.
int SendShow()
{
    std::string error;
    if (VigilSendShow(&error) != 0) {
        std::fprintf(stderr, "brisko: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// `brisko --setup-trigger [KEY | --remove]`: the desktop's shortcut to
// `brisko --instant`, with this program's own path, whatever the PATH of
// the desktop that will run it holds.
int SetUpTriggerOption(int argc, char** argv)
{
    if (argc > 1) {
        std::fprintf(stderr, "brisko: --setup-trigger takes one KEY or --remove, not %d\n%s", argc, s_usage);
        return 2;
    }
    const bool remove = argc == 1 && std::strcmp(argv[0], "--remove") == 0;
    std::string said;
    std::string complaint;
    const int status = SetupTrigger(argc == 1 && !remove ? argv[0] : nullptr, remove, RunningProgram(), &said,
                                    &complaint);
    std::fputs(said.c_str(), stdout);
    std::fputs(complaint.c_str(), stderr);
    if (status == 2)
        std::fputs(s_usage, stderr);
    return status;
}

} // namespace

int HandleCommandLine(int argc, char** argv)
{
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0) {
            std::fputs(s_usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[a], "--version") == 0) {
            std::puts("brisko (Brisko) " BRISKO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[a], "--instant") == 0) {
            // The one argument after it is the text, whatever it starts with
            // (-2+3 is an expression); "--" before it is allowed.
            int t = a + 1;
            if (t < argc && std::strcmp(argv[t], "--") == 0)
                ++t;
            if (t + 1 < argc) {
                std::fprintf(stderr, "brisko: --instant takes one text, not %d\n%s", argc - t, s_usage);
                return 2;
            }
            return SendInstant(t < argc ? argv[t] : nullptr);
        }
        if (std::strcmp(argv[a], "--show") == 0) {
            if (a + 1 < argc) {
                std::fprintf(stderr, "brisko: --show takes no argument\n%s", s_usage);
                return 2;
            }
            return SendShow();
        }
        if (std::strcmp(argv[a], "--setup-trigger") == 0)
            return SetUpTriggerOption(argc - a - 1, argv + a + 1);
        std::fprintf(stderr, "brisko: unknown option %s\n%s", argv[a], s_usage);
        return 2;
    }
    return RUN_WINDOW;
}
