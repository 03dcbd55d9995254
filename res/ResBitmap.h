#pragma once

#include <QImage>

// Bitmap resource id as a 4-bit image: indexed, with the 16-colour palette
// as its colour table. A null image for an id with no bitmap.
QImage LoadResBitmap(int id);
