#pragma once

#include <QtGlobal>

// A Wayland session, which the program joins through XWayland: there the X
// clipboard, pointer position and pointer motion of native windows do not
// reach X clients, so the trigger works around them.
inline bool IsWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
