// Time from a program's start to its first top-level window of a given title
// being mapped and viewable, and its resident memory two seconds after the
// start. The program is exec'd from here, its start time taken in the child
// just before the exec; the window is awaited from the X server's own
// notifications, never by asking it again and again, so that nothing here
// loads the server being measured.
//
// Usage: brisko_start_mapped TITLE PROGRAM [ARGUMENTS...]
// Prints "MS KB" (start to viewable, VmRSS at 2 s), then ends the program
// and waits for the desktop to settle; the window may also be one of a
// process the program started.
// Exit status 1 when no such window came within 20 s.
//
// A window manager reparents a top-level window into a frame of its own, and
// the window is viewable only once both are mapped, in whichever order the
// manager maps them: the frames' maps come through the root window, the
// client window's own through its structure events, selected as soon as the
// root tells of its creation.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

struct Atoms {
    xcb_atom_t pid, netName, utf8;
};

// The property's bytes, empty when it is not set.
std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr);
    std::string value;
    if (r && r->type != XCB_ATOM_NONE)
        value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                     static_cast<size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return value;
}

bool Viewable(xcb_connection_t* c, xcb_window_t w)
{
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return viewable;
}

pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // After the command's name in parentheses: the state, then the parent.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state;
    int parent = 0;
    return std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// The started process or one it started (a program run through a wrapper,
// strace or a script, shows its window from a child).
bool StartedBy(pid_t owner, pid_t pid)
{
    for (int depth = 0; owner > 1 && depth < 8; ++depth, owner = ParentOf(owner))
        if (owner == pid)
            return true;
    return false;
}

// A window of the started process with the title asked for: the title as the
// toolkit sets it, UTF-8 first, the old WM_NAME where that is all there is.
bool IsTheWindow(xcb_connection_t* c, const Atoms& atoms, xcb_window_t w, pid_t pid, const std::string& title)
{
    const std::string p = Property(c, w, atoms.pid, XCB_ATOM_CARDINAL);
    uint32_t owner = 0;
    if (p.size() != sizeof owner)
        return false;
    std::memcpy(&owner, p.data(), sizeof owner);
    if (!StartedBy(static_cast<pid_t>(owner), pid))
        return false;
    std::string name = Property(c, w, atoms.netName, atoms.utf8);
    if (name.empty())
        name = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return name == title;
}

long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void SleepUntil(double ms)
{
    for (double left; (left = ms - NowMs()) > 0;) {
        timespec nap { static_cast<time_t>(left / 1e3), static_cast<long>(std::fmod(left, 1e3) * 1e6) };
        nanosleep(&nap, nullptr);
    }
}

// Asks the program to end, and makes sure it has.
void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    const double deadline = NowMs() + 2000;
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        timespec nap { 0, 5000000 };
        nanosleep(&nap, nullptr);
    }
}

// What the program's end sets off, the window manager unmanaging its
// windows and a tray host giving back the icon's room, is over before the
// next program starts: nothing has happened on the root for QUIET_MS (or
// QUIET_MAX_MS have gone by).
void AwaitQuiet(xcb_connection_t* c)
{
    const double QUIET_MS = 100, QUIET_MAX_MS = 3000;
    const double deadline = NowMs() + QUIET_MAX_MS;
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    for (double last = NowMs(); NowMs() < deadline && NowMs() - last < QUIET_MS;) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            std::free(e);
            last = NowMs();
            continue;
        }
        if (xcb_connection_has_error(c))
            return;
        poll(&fd, 1, static_cast<int>(QUIET_MS - (NowMs() - last)) + 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const Atoms atoms { Atom(c, "_NET_WM_PID"), Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING") };
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    // The selection is in force before the program can make a window.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    auto* start = static_cast<double*>(
        mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (start == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        close(xcb_get_file_descriptor(c));
        *start = NowMs();
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }

    std::vector<xcb_window_t> created;   // top-level windows made since the start, any client's
    const double deadline = NowMs() + 20000;
    double mapped = -1;
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    while (mapped < 0 && NowMs() < deadline && !xcb_connection_has_error(c)) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "%s ended before its window came\n", argv[2]);
                return 1;
            }
            poll(&fd, 1, 100);
            continue;
        }
        const double now = NowMs();
        const int type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* n = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (n->parent == root && !n->override_redirect) {
                created.push_back(n->window);
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, n->window, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(c);
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            auto* n = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
            created.erase(std::remove(created.begin(), created.end(), n->window), created.end());
        } else if (type == XCB_MAP_NOTIFY) {
            // The last of a window's and its frame's maps makes it viewable.
            for (xcb_window_t w : created)
                if (Viewable(c, w) && IsTheWindow(c, atoms, w, pid, title)) {
                    mapped = now - *start;
                    break;
                }
        }
        std::free(e);
    }
    if (mapped < 0) {
        std::fprintf(stderr, "no window named \"%s\" of %s within 20 s\n", title.c_str(), argv[2]);
        Stop(pid);
        AwaitQuiet(c);
        return 1;
    }
    SleepUntil(*start + 2000);
    const long kb = ResidentKb(pid);
    Stop(pid);
    AwaitQuiet(c);
    std::printf("%.1f %ld\n", mapped, kb);
    xcb_disconnect(c);
    return kb < 0;
}
