#pragma once

#include <cstdint>

class CMainToolBar;

// Fills a freshly created toolbar from toolbar resource nID and the bitmap
// of the same id. False when the resource is missing, an item cannot be
// added (those added before stay) or the images cannot be added.
bool LoadToolBarResource(CMainToolBar& toolbar, int nID);

// The same from the resource's words as given: version, image width and
// height, item count, items; the images come from bitmap nBitmapID. A count
// beyond the words given fails at the first missing item.
bool LoadToolBarResource(CMainToolBar& toolbar, const uint16_t* words, int count, int nBitmapID);
