#include "accelerators.h"
#include "resource.h"

#include <string>

// None of these is a key the editor or the answer field uses for editing
// (Ctrl+C/V/X/Z/Y/A, Ctrl+Shift+Z, Ctrl+Tab, Ctrl+Enter, the arrows), and
// none is F10, which the global trigger takes. Ctrl+Shift+E and
// Ctrl+Shift+U are left to the input methods (emoji and code point entry).
// Clearing the text or the variables needs Ctrl+Shift, never one key.
const Accelerator g_accelerators[] = {
    { ID_QUIT,          "Ctrl+Q",            "Esc" },
    { ID_ERASE,         "Ctrl+Shift+Delete", nullptr },
    { ID_CALC_LINE,     "F5",                nullptr },
    { ID_CALC_ALL,      "F9",                "Enter" },
    { ID_SHOW_VARS,     "F2",                nullptr },
    { ID_CLEAR_VARS,    "Ctrl+Shift+F2",     nullptr },
    { ID_AUTO_DEFINE,   "F6",                nullptr },
    { ID_USE_VARIABLES, "F7",                nullptr },
    { ID_ASK_ON_DEFINE, "F8",                nullptr },
    { ID_CLIP_INPUT,    "Ctrl+Shift+I",      nullptr },
    { ID_CLIP_OUTPUT,   "Ctrl+Shift+O",      nullptr },
    { ID_APP_ABOUT,     "F12",               nullptr },
    { ID_PIN,           "Ctrl+Shift+P",      nullptr },
    { ID_FONT,          "Ctrl+Shift+F",      nullptr },
    { ID_ALLOW_RETURN,  "Ctrl+Shift+R",      nullptr },
    { ID_MENU,          "Ctrl+Shift+M",      nullptr },
    { ID_HELP_CONTENTS, "F1",                nullptr },
};
const int g_acceleratorCount = int(sizeof g_accelerators / sizeof g_accelerators[0]);

const Accelerator* FindAccelerator(int nID)
{
    for (const Accelerator& a : g_accelerators)
        if (a.nID == nID)
            return &a;
    return nullptr;
}

const char* AcceleratorText(int nID)
{
    // Made once per entry and kept, so the text lives as long as the table.
    static std::string s_texts[sizeof g_accelerators / sizeof g_accelerators[0]];
    const Accelerator* a = FindAccelerator(nID);
    if (!a)
        return "";
    std::string& text = s_texts[a - g_accelerators];
    if (text.empty())
        text = a->shown ? std::string(a->shown) + ", " + a->keys : std::string(a->keys);
    return text.c_str();
}
