// The session kind as the launcher and the windows both read it: only a
// WAYLAND_DISPLAY with a name makes a Wayland session.

#include "WaylandSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(WaylandSession, OnlyANamedDisplayIsAWaylandSession)
{
    struct Case { const char* display; bool wayland; };
    const Case cases[] = {
        { nullptr,     false },
        { "",          false },
        { "wayland-0", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "(unset)");
        if (c.display)
            setenv("WAYLAND_DISPLAY", c.display, 1);
        else
            unsetenv("WAYLAND_DISPLAY");
        EXPECT_EQ(IsWaylandSession(), c.wayland);
    }
}
