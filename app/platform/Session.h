#pragma once

#include <QtGlobal>

// A Wayland session, which the program joins through XWayland: there the X
// clipboard, pointer position and pointer motion of native windows do not
// reach X clients, so the trigger works around them.
inline bool IsWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of `size` lies centred in `area`, in whole pixels: its
// centre within half a pixel of the area's (QRect::center() is half a pixel
// up and left of it, and halving the size on top of that doubles the error).
inline QPoint CentredTopLeft(const QRect& area, const QSize& size)
{
    return QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}
