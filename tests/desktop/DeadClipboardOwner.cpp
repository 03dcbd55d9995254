// Takes the X clipboard and never answers a request for it, as a hung
// program would. Prints "owner" once it holds CLIPBOARD and then waits
// until it is killed or another client takes the clipboard.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char* name = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom)
        return 1;
    const xcb_atom_t clipboard = atom->atom;
    std::free(atom);
    xcb_set_selection_owner(conn, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, clipboard), nullptr);
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "could not take the clipboard\n");
        return 1;
    }
    std::free(owner);
    std::printf("owner\n");
    std::fflush(stdout);
    // Requests are read and dropped: the requestor waits for nothing.
    while (xcb_generic_event_t* event = xcb_wait_for_event(conn)) {
        const bool lost = (event->response_type & 0x7f) == XCB_SELECTION_CLEAR;
        std::free(event);
        if (lost)
            break;
    }
    xcb_disconnect(conn);
    return 0;
}
