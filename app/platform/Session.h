#pragma once

#include "WaylandSession.h"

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
