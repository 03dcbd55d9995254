#include "CommandLine.h"

#include "BriskoVersion.h"
#include "DataControl.h"
#include "TriggerSetup.h"
#include "VigilClient.h"
#include "VigilProtocol.h"
#include "WaylandSession.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
    "In a Wayland session --instant reads the clipboard from the compositor;\n"
    "where it offers no data-control protocol (GNOME), the running copy reads\n"
    "it through XWayland, which that compositor keeps in step, and without an\n"
    "X display wl-paste (wl-clipboard) does. --instant and --show give up\n"
    "after 2 s when the running copy does not answer. Exit status 0 when the\n"
    "copy took the request or the clipboard holds no text; 1 otherwise, with\n"
    "the reason (wl-paste's own when it could not read the clipboard).\n"
    "--setup-trigger: exit status 0 once set up or removed; 1 when it could\n"
    "not be (the key taken, the desktop unknown or set up by hand, a program\n"
    "missing), with the reason; 2 for a KEY it cannot read.\n";

// Whether DISPLAY names an X server on this machine that takes connections,
// tried as xcb tries them: its socket in the abstract namespace, then the
// one in /tmp/.X11-unix. A compositor's XWayland is always local: a display
// on another host (ssh's forwarding) is not its. Connected to and closed
// at once, with no handshake; a server whose backlog is full is there.
bool XDisplayReachable(const char* display)
{
    // [host]:number[.screen], where the host "unix" is this machine too.
    const char* colon = display ? std::strrchr(display, ':') : nullptr;
    if (!colon || !(colon == display || std::string(display, colon) == "unix"))
        return false;
    const char* number = colon + 1;
    const char* end = number;
    while (*end >= '0' && *end <= '9')
        ++end;
    if (end == number || end - number > 9 || (*end && *end != '.'))
        return false;
    const std::string path = "/tmp/.X11-unix/X" + std::string(number, end);
    for (bool abstract : { true, false }) {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        const bool reached =
            connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 || errno == EAGAIN
            || errno == EINPROGRESS;
        close(fd);
        if (reached)
            return true;
    }
    return false;
}

// How the compositor's clipboard is read.
enum ClipboardWay {
    WAY_DATA_CONTROL,   // here, on a Wayland connection of our own
    WAY_X11,            // by the running copy, from XWayland's clipboard
    WAY_WL_PASTE,       // here, through wl-paste
};

// The compositor's clipboard: on a connection of our own where it offers
// data-control, without starting a process. A compositor without it
// (mutter) keeps its XWayland's clipboard in step with its own, and an X
// client reads that without a window, where wl-paste maps a surface of its
// own and takes the focus for a moment: there WC_UNAVAILABLE, for the
// running copy to read it with its X reader. wl-paste where there is no X
// display either, and wl-paste then says why.
WaylandClipboard ReadCompositorClipboard(std::string* text, std::string* why, ClipboardWay* way)
{
    *way = WAY_DATA_CONTROL;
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
    if (XDisplayReachable(std::getenv("DISPLAY"))) {
        *way = WAY_X11;
        return WC_UNAVAILABLE;
    }
    *way = WAY_WL_PASTE;
    return ReadWaylandClipboard(text, why, 1000);
}

// `brisko --instant [TEXT]`: a short-lived client of the running copy.
int SendInstant(const char* text)
{
    std::string error;
    std::string clipboard;
    ClipboardWay way = WAY_DATA_CONTROL;
    if (!text && IsWaylandSession()) {
        // X clients of some Wayland sessions (sway's) see a stale clipboard
        // until an X window gets the focus: read it from the compositor here.
        switch (ReadCompositorClipboard(&clipboard, &error, &way)) {
        case WC_TEXT:
            text = clipboard.c_str();
            break;
        case WC_NO_TEXT:
            // Nothing to evaluate is no failure of the shortcut.
            std::fputs("brisko: the clipboard holds no text\n", stderr);
            return 0;
        case WC_FAILED:
            std::fprintf(stderr, "brisko: cannot read the clipboard: %s%s\n", way == WAY_WL_PASTE ? "wl-paste: " : "",
                         error.c_str());
            return 1;
        case WC_NO_ANSWER:
            std::fputs("brisko: the program that owns the clipboard does not hand it over\n", stderr);
            return 1;
        case WC_TOO_LONG:
            std::fprintf(stderr, "brisko: the clipboard text is longer than %zu bytes\n", VIGIL_MAX_TEXT);
            return 1;
        case WC_UNAVAILABLE:
            // The running copy reads the X clipboard instead: in step with
            // the compositor's, or, where wl-paste is missing, maybe stale.
            if (way == WAY_WL_PASTE)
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
