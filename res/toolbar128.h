#pragma once

#include <cstdint>

// A toolbar resource in its stored word form: version, image width, image
// height, item count n, then n items (a command id, or 0 for a separator).
// False for an id with no toolbar resource.
bool FindToolBarResource(int id, const uint16_t** words, int* count);

// Tooltip texts of toolbar 128 by button position, separators counted
// (their entries are empty).
const int TOOLTIP_COUNT = 15;
extern const char* const g_toolTipText[TOOLTIP_COUNT];

// The tooltip text of command nID's button on toolbar 128; nullptr when
// the toolbar has no such button.
const char* ToolTipTextOf(int nID);
