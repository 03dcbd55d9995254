// A clipboard owner on a Wayland compositor with data-control, for the
// owners wl-copy cannot play: it offers the given types and, when asked
// for one,
//   echo      writes the type's name and closes,
//   close     closes at once (an empty text),
//   stall     keeps the pipe open and writes nothing,
//   trickle   writes a byte every 200 ms without end.
// Prints "ready" once the compositor holds the copy, and ends when another
// copy takes its place or it is killed.
// Usage: fake_wayland_owner echo|close|stall|trickle TYPE...
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Owner {
    std::string mode;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    std::vector<int> open;   // pipes held open (stall, trickle)
    bool cancelled = false;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* owner = static_cast<Owner*>(data);
    if (!owner->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        owner->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!owner->manager && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        owner->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32_t) {}

void Send(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd)
{
    auto* owner = static_cast<Owner*>(data);
    if (owner->mode == "echo") {
        if (write(fd, type, std::strlen(type)) < 0)
            std::perror("fake_wayland_owner: write");
        close(fd);
    } else if (owner->mode == "close") {
        close(fd);
    } else {
        owner->open.push_back(fd);
    }
}

void Cancelled(void* data, zwlr_data_control_source_v1*) { static_cast<Owner*>(data)->cancelled = true; }

// Our own device is told of every selection, ours too: dropped.
void DataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    zwlr_data_control_offer_v1_destroy(offer);
}
void Selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void Finished(void*, zwlr_data_control_device_v1*) {}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "echo" && mode != "close" && mode != "stall" && mode != "trickle")) {
        std::fprintf(stderr, "usage: %s echo|close|stall|trickle TYPE...\n", argv[0]);
        return 2;
    }
    // A reader that gave up closes its end: the next byte must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake_wayland_owner: no compositor\n");
        return 1;
    }
    Owner owner;
    owner.mode = mode;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = { Global, GlobalRemove };
    wl_registry_add_listener(registry, &registryListener, &owner);
    wl_display_roundtrip(display);
    if (!owner.seat || !owner.manager) {
        std::fprintf(stderr, "fake_wayland_owner: no seat or no data-control\n");
        return 1;
    }
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(owner.manager);
    static const zwlr_data_control_source_v1_listener sourceListener = { Send, Cancelled };
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &owner);
    for (int a = 2; a < argc; ++a)
        zwlr_data_control_source_v1_offer(source, argv[a]);
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(owner.manager, owner.seat);
    static const zwlr_data_control_device_v1_listener deviceListener = { DataOffer, Selection, Finished, nullptr };
    zwlr_data_control_device_v1_add_listener(device, &deviceListener, &owner);
    zwlr_data_control_device_v1_set_selection(device, source);
    // The compositor has taken the selection once it answers the round trip.
    wl_display_roundtrip(display);
    std::puts("ready");
    std::fflush(stdout);

    while (!owner.cancelled) {
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd p { wl_display_get_fd(display), POLLIN, 0 };
        const int n = poll(&p, 1, owner.mode == "trickle" ? 200 : -1);
        if (n > 0) {
            if (wl_display_read_events(display) < 0)
                break;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            break;
        if (n == 0)
            for (int& fd : owner.open)
                if (fd >= 0 && write(fd, "1", 1) < 0) {
                    close(fd);
                    fd = -1;
                }
    }
    for (int fd : owner.open)
        if (fd >= 0)
            close(fd);
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    zwlr_data_control_manager_v1_destroy(owner.manager);
    wl_seat_destroy(owner.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
