#pragma once

#include <cstdint>

// The application icon in the sizes asked for at start, rendered at build
// time (res/CMakeLists.txt): premultiplied ARGB32 pixels, row after row.
struct AppIconPixels {
    int side;
    const uint32_t* pixels;   // side * side of them
};

// Smallest first; a side of 0 ends the list.
extern const AppIconPixels g_appIconPixels[];
