// Takes the X clipboard and answers requests for it as MODE says, for the
// tests of the clipboard reads. Prints "owner" once it holds CLIPBOARD and
// "answered TARGET" after each answer, and runs until it is killed or
// another client takes the clipboard (trickle: until it is killed).
// Usage: fake_clipboard_owner [MODE [TEXT]]    (TEXT defaults to "1+23")
//   (no MODE)       never answers, as a hung program would
//   utf8            TEXT as UTF8_STRING; every other target is refused
//   png FILE        every target: FILE's bytes typed image/png, as
//                   xclip -t image/png -i FILE answers
//   incr            TEXT as UTF8_STRING in INCR chunks of 3 bytes
//   atom            every target: a property of type ATOM
//   unwritten       every target: names a property it never writes
//   format16        every target: TEXT typed as the target, in format 16
//   format32        the same in format 32
//   incr-png        every target: INCR, then TEXT in chunks typed image/png
//   incr-format16   UTF8_STRING: INCR, then TEXT in chunks of format 16
//   trickle         UTF8_STRING: INCR, then "1+" 900 ms after each chunk is
//                   taken, without end, also once another client owns the
//                   clipboard, as a hostile client would
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const size_t INCR_CHUNK = 3;   // small, so that a short text takes several chunks
const int TRICKLE_MS = 900;    // a read that waits 1 s for each chunk never ends

xcb_connection_t* g_conn;

xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        g_conn, xcb_intern_atom(g_conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::string AtomName(xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(g_conn, xcb_get_atom_name(g_conn, atom), nullptr);
    if (!reply)
        return "?";
    std::string name(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    return name;
}

// xcb_send_event sends 32 bytes, more than the event's own struct holds.
void Notify(const xcb_selection_request_event_t* request, xcb_atom_t property)
{
    union {
        xcb_selection_notify_event_t notify;
        char bytes[32];
    } event;
    std::memset(&event, 0, sizeof event);
    event.notify.response_type = XCB_SELECTION_NOTIFY;
    event.notify.time = request->time;
    event.notify.requestor = request->requestor;
    event.notify.selection = request->selection;
    event.notify.target = request->target;
    event.notify.property = property;
    xcb_send_event(g_conn, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, event.bytes);
}

// Data of format 16 or 32 counts items, not bytes: TEXT is padded with NULs.
void Write(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format, std::string data)
{
    const size_t unit = static_cast<size_t>(format / 8);
    data.resize((data.size() + unit - 1) / unit * unit, '\0');
    xcb_change_property(g_conn, XCB_PROP_MODE_REPLACE, window, property, type, static_cast<uint8_t>(format),
                        static_cast<uint32_t>(data.size() / unit), data.data());
}

// One INCR transfer at a time, as the tests read one after another; a
// trickle goes on to every requestor at once.
struct Transfer {
    xcb_window_t window = 0;
    xcb_atom_t property = 0;
    xcb_atom_t type = 0;
    int format = 8;
    size_t sent = 0;
    bool ended = false;       // the empty chunk that ends it is written
    long long dueMs = -1;     // trickle: when the next chunk is written, -1 none
};

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The next event, or nullptr once dueMs has come (never when it is -1) or
// the connection is lost.
xcb_generic_event_t* WaitForEvent(long long dueMs)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(g_conn))
            return event;
        if (xcb_connection_has_error(g_conn))
            return nullptr;
        const long long left = dueMs < 0 ? -1 : std::max(0LL, dueMs - NowMs());
        if (left == 0)
            return nullptr;
        pollfd fd = { xcb_get_file_descriptor(g_conn), POLLIN, 0 };
        poll(&fd, 1, static_cast<int>(left));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    std::string text = argc > 2 ? argv[2] : "1+23";
    if (mode == "png") {
        std::ifstream file(text, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", text.c_str());
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    g_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_conn)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_conn)).data;
    const xcb_window_t window = xcb_generate_id(g_conn);
    xcb_create_window(g_conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = Atom("CLIPBOARD");
    const xcb_atom_t utf8 = Atom("UTF8_STRING");
    const xcb_atom_t incr = Atom("INCR");
    const xcb_atom_t png = Atom("image/png");
    xcb_set_selection_owner(g_conn, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(g_conn, xcb_get_selection_owner(g_conn, clipboard), nullptr);
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "could not take the clipboard\n");
        return 1;
    }
    std::free(owner);
    std::printf("owner\n");
    std::fflush(stdout);

    std::vector<Transfer> transfers;
    for (;;) {
        long long dueMs = -1;
        for (const Transfer& t : transfers)
            if (t.dueMs >= 0 && (dueMs < 0 || t.dueMs < dueMs))
                dueMs = t.dueMs;
        xcb_generic_event_t* event = WaitForEvent(dueMs);
        if (!event && xcb_connection_has_error(g_conn))
            break;
        if (!event) {
            // A window that is gone makes this an error event: ignored.
            for (Transfer& t : transfers)
                if (t.dueMs >= 0 && t.dueMs <= NowMs()) {
                    Write(t.window, t.property, utf8, 8, "1+");
                    t.dueMs = -1;
                }
            xcb_flush(g_conn);
            continue;
        }
        const int kind = event->response_type & 0x7f;
        if (kind == XCB_SELECTION_CLEAR && mode != "trickle") {
            std::free(event);
            break;
        }
        if (kind == XCB_SELECTION_REQUEST && !mode.empty()) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            // Clients of old name no property: the target stands in for it.
            const xcb_atom_t property = request->property ? request->property : request->target;
            xcb_atom_t answer = property;
            if (mode == "utf8") {
                if (request->target == utf8)
                    Write(request->requestor, property, utf8, 8, text);
                else
                    answer = XCB_ATOM_NONE;
            } else if (mode == "png") {
                Write(request->requestor, property, png, 8, text);
            } else if (mode == "atom") {
                const xcb_atom_t atoms[] = { utf8 };
                xcb_change_property(g_conn, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    1, atoms);
            } else if (mode == "format16" || mode == "format32") {
                Write(request->requestor, property, request->target, mode == "format16" ? 16 : 32, text);
            } else if (mode == "incr" || mode == "incr-png" || mode == "incr-format16" || mode == "trickle") {
                if (mode != "incr-png" && request->target != utf8) {
                    answer = XCB_ATOM_NONE;
                } else {
                    if (mode != "trickle")
                        transfers.clear();
                    transfers.emplace_back();
                    Transfer& transfer = transfers.back();
                    transfer.window = request->requestor;
                    transfer.property = property;
                    transfer.type = mode == "incr-png" ? png : utf8;
                    transfer.format = mode == "incr-format16" ? 16 : 8;
                    // Its deletion of the INCR property asks for the first chunk.
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(g_conn, request->requestor, XCB_CW_EVENT_MASK, &mask);
                    const uint32_t size = static_cast<uint32_t>(text.size());
                    xcb_change_property(g_conn, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1,
                                        &size);
                }
            }
            // "unwritten" names the property and leaves it as it is: missing.
            Notify(request, answer);
            xcb_flush(g_conn);
            std::printf("answered %s\n", AtomName(request->target).c_str());
            std::fflush(stdout);
        } else if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            auto it = std::find_if(transfers.begin(), transfers.end(), [notify](const Transfer& t) {
                return notify->window == t.window && notify->atom == t.property;
            });
            if (it != transfers.end() && notify->state == XCB_PROPERTY_DELETE) {
                Transfer& transfer = *it;
                if (mode == "trickle") {
                    transfer.dueMs = NowMs() + TRICKLE_MS;
                } else if (transfer.ended) {
                    transfers.erase(it);
                } else {
                    const size_t n = std::min(INCR_CHUNK, text.size() - transfer.sent);
                    Write(transfer.window, transfer.property, transfer.type, transfer.format,
                          text.substr(transfer.sent, n));
                    transfer.sent += n;
                    transfer.ended = n == 0;
                }
                xcb_flush(g_conn);
            }
        }
        std::free(event);
    }
    xcb_disconnect(g_conn);
    return 0;
}
