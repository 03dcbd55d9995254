// Conditions the desktop tests wait for, read from the X server itself
// rather than guessed with a sleep:
//   x_probe ping WINDOW TIMEOUT_MS   sends WINDOW a _NET_WM_PING and waits for
//       the answer, which only a running event loop gives; prints the round
//       trip in ms. Exit 0 answered, 1 no answer in time.
//   x_probe keyboard-grabbed         exit 0 when some client holds the
//       keyboard grab (an open menu does), 1 when it is free.
//   x_probe shown WINDOW TIMEOUT_MS  prints "listening" once it watches
//       WINDOW, then waits for it to be mapped and unmapped again and
//       prints how long it was mapped, in ms (an unmapping before the first
//       mapping is not counted). Exit 0 seen, 1 not within the time.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* conn, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

int Ping(xcb_connection_t* conn, const xcb_screen_t* screen, xcb_window_t window, int timeoutMs)
{
    const xcb_atom_t protocols = Atom(conn, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(conn, "_NET_WM_PING");
    // The answer goes to the root window, for the clients that listen to
    // its structure (the window manager redirects it, Qt sends it so).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, screen->root, XCB_CW_EVENT_MASK, &mask);

    const auto start = std::chrono::steady_clock::now();
    const uint32_t stamp = static_cast<uint32_t>(start.time_since_epoch().count()) | 1u;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(conn);

    const auto elapsedMs = [&start] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count());
    };
    pollfd fd = { xcb_get_file_descriptor(conn), POLLIN, 0 };
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            bool answered = false;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = reply->type == protocols && reply->data.data32[0] == ping
                           && reply->data.data32[1] == stamp && reply->data.data32[2] == window;
            }
            std::free(event);
            if (answered) {
                std::printf("%d\n", elapsedMs());
                return 0;
            }
        }
        if (xcb_connection_has_error(conn))
            return 2;
        const int left = timeoutMs - elapsedMs();
        if (left <= 0)
            break;
        poll(&fd, 1, left);
    }
    std::fprintf(stderr, "window 0x%x did not answer a ping within %d ms\n", window, timeoutMs);
    return 1;
}

int KeyboardGrabbed(xcb_connection_t* conn, const xcb_screen_t* screen)
{
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        conn, xcb_grab_keyboard(conn, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const int status = reply ? reply->status : -1;
    std::free(reply);
    if (status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
        xcb_flush(conn);
        return 1;
    }
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN ? 0 : 2;
}

int Shown(xcb_connection_t* conn, xcb_window_t window, int timeoutMs)
{
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_generic_error_t* error =
        xcb_request_check(conn, xcb_change_window_attributes_checked(conn, window, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::fprintf(stderr, "cannot watch window 0x%x (X error %d)\n", window, error->error_code);
        std::free(error);
        return 2;
    }
    // The server has answered: from here on no mapping goes unseen.
    std::printf("listening\n");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsedMs = [&start] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    auto mappedAt = start;
    bool mapped = false;
    pollfd fd = { xcb_get_file_descriptor(conn), POLLIN, 0 };
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            const auto now = Clock::now();   // before anything else can delay it
            const int type = event->response_type & 0x7f;
            std::free(event);
            if (type == XCB_MAP_NOTIFY && !mapped) {
                mapped = true;
                mappedAt = now;
            } else if (type == XCB_UNMAP_NOTIFY && mapped) {
                std::printf("%.1f\n", std::chrono::duration<double, std::milli>(now - mappedAt).count());
                return 0;
            } else if (type == XCB_DESTROY_NOTIFY) {
                std::fprintf(stderr, "window 0x%x was destroyed\n", window);
                return 1;
            }
        }
        if (xcb_connection_has_error(conn))
            return 2;
        const int left = timeoutMs - elapsedMs();
        if (left <= 0)
            break;
        poll(&fd, 1, left);
    }
    std::fprintf(stderr, "window 0x%x was not %s within %d ms\n", window, mapped ? "unmapped" : "mapped", timeoutMs);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    int status = 2;
    if (argc == 4 && std::strcmp(argv[1], "ping") == 0)
        status = Ping(conn, screen, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]));
    else if (argc == 2 && std::strcmp(argv[1], "keyboard-grabbed") == 0)
        status = KeyboardGrabbed(conn, screen);
    else if (argc == 4 && std::strcmp(argv[1], "shown") == 0)
        status = Shown(conn, static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]));
    else
        std::fprintf(stderr, "usage: x_probe ping WINDOW TIMEOUT_MS | keyboard-grabbed | shown WINDOW TIMEOUT_MS\n");
    xcb_disconnect(conn);
    return status;
}
