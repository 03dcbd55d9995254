#pragma once

// Bitmaps 129 (the pin button while not pinned) and 130 (while pinned):
// rows of letters, K black, S silver, Y yellow.
const int PIN_BITMAP_SIZE = 16;
extern const char* const g_bitmap129[PIN_BITMAP_SIZE];
extern const char* const g_bitmap130[PIN_BITMAP_SIZE];
