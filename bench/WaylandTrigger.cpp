// Time from the start of the command a compositor's key binding runs to the
// instant popup being mapped, in a Wayland session: keys typed with wtype,
// the bound commands wrapped in `stamp`, the popup's MapNotify read on the
// XWayland display (it is an override-redirect window, so every client that
// listens on the root window sees it). Between rounds the popup is clicked
// through XTEST on the XWayland display and goes.
//
//   brisko_wayland_trigger stamp FILE CMD [ARG...]
//       writes the monotonic time in ms to FILE, then becomes CMD.
//   brisko_wayland_trigger run ROUNDS FILE NAME=KEY...
//       ROUNDS rounds of each NAME in turn: a fresh copy made with wl-copy,
//       KEY typed, the popup awaited; prints per NAME "NAME median MS p95
//       MS key MS", the last the median from typing the key to the popup.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int Stamp(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s stamp FILE CMD [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string line = std::to_string(NowMs()) + "\n";
    const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::perror(argv[2]);
        return 1;
    }
    close(fd);
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    return 127;
}

// Runs the command to its end, its output dropped; true on status 0.
bool Run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for an override-redirect window to be mapped (which 0) or for
// which to be unmapped; the window, or 0 after timeoutMs. *at gets the
// time the event was read.
xcb_window_t Await(xcb_connection_t* c, bool map, xcb_window_t which, double timeoutMs, double* at)
{
    const double deadline = NowMs() + timeoutMs;
    pollfd p { xcb_get_file_descriptor(c), POLLIN, 0 };
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const double now = NowMs();
            const int type = e->response_type & 0x7f;
            xcb_window_t got = 0;
            if (map && type == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
                if (m->override_redirect)
                    got = m->window;
            } else if (!map && type == XCB_UNMAP_NOTIFY) {
                const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
                if (u->window == which)
                    got = u->window;
            }
            std::free(e);
            if (got) {
                *at = now;
                return got;
            }
        }
        const double left = deadline - NowMs();
        if (left <= 0 || xcb_connection_has_error(c))
            return 0;
        poll(&p, 1, static_cast<int>(left) + 1);
    }
}

double ReadStamp(const char* file)
{
    FILE* f = std::fopen(file, "r");
    double ms = -1;
    if (f) {
        if (std::fscanf(f, "%lf", &ms) != 1)
            ms = -1;
        std::fclose(f);
    }
    return ms;
}

// A click at the window's centre: the popup goes at a click on it. The
// compositor's own pointer (swaymsg seat cursor press) does not reach it;
// XWayland takes XTEST input for its own clients.
void Click(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g)
        return;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(g->x + g->width / 2),
                     static_cast<int16_t>(g->y + g->height / 2));
    std::free(g);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(c);
}

struct Mode {
    std::string name;
    std::string key;
    std::vector<double> fromStart;   // the bound command's start to the popup
    std::vector<double> fromKey;     // wtype started to the popup
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double P95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(0.95 * static_cast<double>(v.size())))];
}

int RunRounds(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s run ROUNDS FILE NAME=KEY...\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[2]);
    const char* stampFile = argv[3];
    std::vector<Mode> modes;
    for (int a = 4; a < argc; ++a) {
        const char* equals = std::strchr(argv[a], '=');
        if (!equals) {
            std::fprintf(stderr, "not NAME=KEY: %s\n", argv[a]);
            return 2;
        }
        modes.push_back({ std::string(argv[a], static_cast<std::size_t>(equals - argv[a])), equals + 1, {}, {} });
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    for (int r = 0; r < rounds; ++r) {
        // In turn, so that a slow moment of the machine falls on each alike.
        for (Mode& mode : modes) {
            if (!Run({ "wl-copy", "--", std::to_string(r) + "*3" })) {
                std::fprintf(stderr, "round %d: wl-copy failed\n", r);
                return 1;
            }
            unlink(stampFile);
            const double keyAt = NowMs();
            if (!Run({ "wtype", "-k", mode.key })) {
                std::fprintf(stderr, "round %d: wtype failed\n", r);
                return 1;
            }
            double mappedAt = 0;
            const xcb_window_t tip = Await(c, true, 0, 5000, &mappedAt);
            const double startAt = ReadStamp(stampFile);
            if (!tip || startAt < keyAt) {
                std::fprintf(stderr, "round %d, %s: %s\n", r, mode.name.c_str(),
                             tip ? "the bound command left no stamp" : "no popup");
                return 1;
            }
            mode.fromStart.push_back(mappedAt - startAt);
            mode.fromKey.push_back(mappedAt - keyAt);
            // Clicked away; its own timer hides it after 4 s otherwise.
            double unmappedAt = 0;
            Click(c, root, tip);
            if (!Await(c, false, tip, 10000, &unmappedAt)) {
                std::fprintf(stderr, "round %d, %s: the popup did not go\n", r, mode.name.c_str());
                return 1;
            }
        }
    }
    for (const Mode& mode : modes)
        std::printf("%s median %.1f p95 %.1f key %.1f\n", mode.name.c_str(), Median(mode.fromStart),
                    P95(mode.fromStart), Median(mode.fromKey));
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "stamp") == 0)
        return Stamp(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "run") == 0)
        return RunRounds(argc, argv);
    std::fprintf(stderr, "usage: %s stamp FILE CMD [ARG...] | run ROUNDS FILE NAME=KEY...\n", argv[0]);
    return 2;
}
