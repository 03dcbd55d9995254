#pragma once

// The keyboard table: the keys of each command while the main window has
// the focus. keys are registered as the command's shortcut (Qt's portable
// key text, several joined by ", "); shown are keys the window handles
// itself (Enter, Esc) and lists before them, or nullptr.
struct Accelerator {
    int nID;
    const char* keys;
    const char* shown;
};

// The entry of command nID, or nullptr for a command without keys.
const Accelerator* FindAccelerator(int nID);

// What the tooltips and the help show for command nID: "Enter, F9"; "" for
// a command without keys.
const char* AcceleratorText(int nID);

extern const Accelerator g_accelerators[];
extern const int g_acceleratorCount;
