#pragma once

// Bitmap 128, the toolbar's button images: rows of hex digits, one a pixel.
const int BITMAP128_WIDTH = 240;
const int BITMAP128_HEIGHT = 12;
extern const char* const g_bitmap128[BITMAP128_HEIGHT];
