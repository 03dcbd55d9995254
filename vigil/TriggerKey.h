#pragma once

#include <string>

// A key with its modifiers, as `brisko --setup-trigger KEY` takes it and as
// each desktop writes it: "Super+F10" is GNOME's "<Super>F10", sway's and
// i3's "Mod4+F10" and Hyprland's "SUPER, F10". No Qt: the small `brisko`
// program sets the shortcut up.

const unsigned KM_SHIFT = 1;
const unsigned KM_CTRL = 2;
const unsigned KM_ALT = 4;
const unsigned KM_SUPER = 8;
const unsigned KM_OTHER = 16;   // a modifier we never bind (Meta, Hyper, Mod3...): matches none of ours

struct TriggerKey {
    unsigned mods = 0;   // KM_ bits
    std::string name;    // the key's X keysym name: "F10", "k", "Return", "XF86Calculator"
};

// "F10", "Super+F10", "ctrl+alt+k": modifiers Super (Win, Mod4), Ctrl
// (Control), Alt (Mod1) and Shift, any case, joined by "+" before one key:
// F1 to F35, a letter, a digit, a named key (Return, space, Page_Up...) or
// an XF86 key. 0, or -1 for anything else: a name that passes is made of
// letters, digits and "_" only, so it can go into a desktop's command as it
// is.
int ParseTriggerKey(const char* text, TriggerKey* key);

// The key as written in GNOME's settings, in sway's and i3's bindsym, in
// Hyprland's bind line (modifiers, comma, key) and in the common notation
// ParseTriggerKey reads.
std::string GnomeAccelerator(const TriggerKey& key);
std::string SwayKey(const TriggerKey& key);
std::string HyprlandKey(const TriggerKey& key);
std::string CommonKey(const TriggerKey& key);

// A key as another program wrote it, to compare with ours: a GNOME
// accelerator ("<Primary><Alt>F10"), a sway or i3 key ("Mod4+Shift+q").
// Names outside ParseTriggerKey's are kept as written; false when strict
// and the name or a modifier is outside them, or for an empty text.
bool ReadGnomeAccelerator(const std::string& text, TriggerKey* key);
bool ReadSwayKey(const std::string& text, bool strict, TriggerKey* key);

// The same key: the same modifiers and key names equal whatever their case.
bool SameKey(const TriggerKey& a, const TriggerKey& b);
