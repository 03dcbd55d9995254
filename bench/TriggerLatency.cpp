// Time from a trigger to the instant popup being mapped, on a running
// brisko: either F10 sent through XTEST, or `brisko --instant TEXT` started.
// The popup is an override-redirect window, so its MapNotify reaches every
// client that listens on the root window; between rounds two pointer
// motions hide it again.
//
// Usage: brisko_trigger_latency key|instant ROUNDS PATH/TO/brisko
// Prints "MODE median MS p95 MS" over ROUNDS rounds.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const xcb_keysym_t s_keysymF10 = 0xffc7;

double NowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

xcb_keycode_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr),
        &std::free);
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < map->keysyms_per_keycode; ++i)
            if (syms[k * map->keysyms_per_keycode + i] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + k);
    return 0;
}

// Waits for a map (or unmap) of an override-redirect window; its id, or 0
// after timeoutMs.
xcb_window_t AwaitMap(xcb_connection_t* c, bool map, xcb_window_t which, double timeoutMs)
{
    const double deadline = NowMs() + timeoutMs;
    while (NowMs() < deadline) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            struct timespec nap { 0, 100000 };
            nanosleep(&nap, nullptr);
            continue;
        }
        const int type = e->response_type & 0x7f;
        xcb_window_t got = 0;
        if (map && type == XCB_MAP_NOTIFY) {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (m->override_redirect && (!which || m->window == which))
                got = m->window;
        } else if (!map && type == XCB_UNMAP_NOTIFY) {
            auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
            if (u->window == which)
                got = u->window;
        }
        std::free(e);
        if (got)
            return got;
    }
    return 0;
}

void Motion(xcb_connection_t* c, xcb_window_t root, int dx)
{
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 1 /* relative */, XCB_CURRENT_TIME, root, static_cast<int16_t>(dx), 0, 0);
    xcb_flush(c);
}

// Moves the pointer to and fro until the popup hides: motions that come
// before it holds the grab do not count. Where the server refused the grab,
// the popup's own timer hides it within 8 s.
bool HideByMotion(xcb_connection_t* c, xcb_window_t root, xcb_window_t tip)
{
    for (int i = 0; i < 300; ++i) {
        Motion(c, root, 5);
        Motion(c, root, -5);
        if (AwaitMap(c, false, tip, 30))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "key") != 0 && std::strcmp(argv[1], "instant") != 0)) {
        std::fprintf(stderr, "usage: %s key|instant ROUNDS PATH/TO/brisko\n", argv[0]);
        return 2;
    }
    const bool key = std::strcmp(argv[1], "key") == 0;
    const int rounds = std::atoi(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_keycode_t f10 = KeycodeOf(c, s_keysymF10);
    xcb_flush(c);

    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const double start = NowMs();
        pid_t pid = 0;
        if (key) {
            xcb_test_fake_input(c, XCB_KEY_PRESS, f10, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_test_fake_input(c, XCB_KEY_RELEASE, f10, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_flush(c);
        } else {
            const std::string text = std::to_string(r) + "*3";
            char* args[] = { argv[3], const_cast<char*>("--instant"), const_cast<char*>(text.c_str()), nullptr };
            if (posix_spawn(&pid, argv[3], nullptr, nullptr, args, environ) != 0) {
                std::fprintf(stderr, "cannot start %s\n", argv[3]);
                return 1;
            }
        }
        const xcb_window_t tip = AwaitMap(c, true, 0, 3000);
        times.push_back(NowMs() - start);
        if (pid) {
            int status;
            waitpid(pid, &status, 0);
        }
        if (!tip) {
            std::fprintf(stderr, "round %d: no popup\n", r);
            return 1;
        }
        if (!HideByMotion(c, root, tip)) {
            std::fprintf(stderr, "round %d: the popup did not hide\n", r);
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    const double p95 = times[std::min(times.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(times.size())))];
    std::printf("%s median %.1f p95 %.1f\n", argv[1], median, p95);
    xcb_disconnect(c);
    return 0;
}
