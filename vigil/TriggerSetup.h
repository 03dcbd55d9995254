#pragma once

#include <string>

// `brisko --setup-trigger [KEY]` and `brisko --setup-trigger --remove`: a
// shortcut of the desktop that runs `brisko --instant`, for the sessions in
// which Brisko cannot grab its key itself (Wayland), set up or taken away
// while every other shortcut stays. No Qt: the small `brisko` program does
// it.

enum {
    DESK_UNKNOWN,
    DESK_GNOME,
    DESK_KDE,
    DESK_SWAY,
    DESK_I3,
    DESK_HYPRLAND,
    DESK_XFCE,
};

// The desktop this runs in, from the environment: a compositor's own IPC
// socket first (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, I3SOCK; sway sets
// I3SOCK too), then XDG_CURRENT_DESKTOP, then XDG_SESSION_DESKTOP.
int DetectDesktop();

// The key when keyText is null.
const char* const TRIGGER_DEFAULT_KEY = "F10";

// Sets up (or with remove, takes away) the shortcut on the desktop
// DetectDesktop finds, running launcher with --instant; keyText is null
// for the default key and for remove. What was done goes to *said, one or
// two lines for people; what went wrong to *complaint. 0 when the shortcut
// is set up or gone, 1 when it could not be (the key is taken, the desktop
// unknown or set up by hand, a helper program missing), 2 for a KEY that is
// not a key.
int SetupTrigger(const char* keyText, bool remove, const std::string& launcher, std::string* said,
                 std::string* complaint);

// The absolute path of the running program, from /proc/self/exe; empty
// when the system does not say.
std::string RunningProgram();
