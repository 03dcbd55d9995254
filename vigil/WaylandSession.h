#pragma once

#include <cstdlib>

// A Wayland session, which the program joins through XWayland: there the X
// clipboard, pointer position and pointer motion of native windows do not
// reach X clients, so the trigger works around them. No Qt: `brisko
// --instant` asks it too, before any Qt is set up. An empty WAYLAND_DISPLAY
// names no compositor.
inline bool IsWaylandSession()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}
