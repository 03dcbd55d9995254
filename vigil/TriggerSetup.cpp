/*
 * Finds the desktop from environment variables and hands the request for a shortcut to whatever
 * that desktop allows. SetupTrigger checks the key, then the launcher, and then asks
 * DetectDesktop. GNOME, sway and i3 go to their own setup and remove functions; KDE, Hyprland,
 * Xfce and an unknown desktop are answered here with instructions for the user and the result 1.
 * In these four helpers a null key means removal. Messages are appended, so text the caller
 * already has in its strings stays.
 */
#include "TriggerSetup.h"

#include "TriggerDesktops.h"
#include "TriggerKey.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char* Env(const char* name)
{
    // A variable that is set but empty counts as unset, so callers need to test only the pointer.
    // The text belongs to the environment and must not be freed.
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A desktop's name as the session variables give it ("GNOME", "ubuntu",
// "KDE", "sway", "Hyprland", "XFCE"), in any case.
int DesktopNamed(const std::string& raw)
{
    const std::string name = Lower(raw);
    // Names such as "gnome-classic" count too. compare stops at the end of a shorter name, so no
    // length check is needed.
    if (name == "gnome" || name.compare(0, 6, "gnome-") == 0)
        return DESK_GNOME;
    if (name == "kde" || name == "plasma" || name == "plasmawayland" || name == "kde-plasma")
        return DESK_KDE;
    if (name == "sway")
        return DESK_SWAY;
    if (name == "i3")
        return DESK_I3;
    if (name == "hyprland")
        return DESK_HYPRLAND;
    if (name == "xfce")
        return DESK_XFCE;
    return DESK_UNKNOWN;
}

// Letters, digits and / . _ + - only: a path that goes into a sway, i3 or
// Hyprland command and its shell as it is, with nothing for either to read.
bool PlainPath(const std::string& path)
{
    // A relative path would be looked up from the directory in which the compositor runs the
    // command, not from the one brisko was started in.
    if (path.empty() || path[0] != '/')
        return false;
    for (const char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/._+-", c)))
            return false;
    return true;
}

// For GNOME, which splits its command as a shell would, without running one.
std::string ShellQuoted(const std::string& path)
{
    if (PlainPath(path))
        return path;
    // Within single quotes only the quote itself is special, so it is written by closing the
    // quotes, adding an escaped quote and opening them again: /opt/it's/brisko becomes
    // '/opt/it'\''s/brisko'.
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ConfigHome()
{
    // The "~" is not expanded here: the result is for messages and cannot be opened as a file as
    // it stands.
    const char* config = Env("XDG_CONFIG_HOME");
    return config ? config : "~/.config";
}

// KDE Plasma keeps its custom shortcuts in files of its own, and its
// GlobalShortcuts portal binds keys only for a program while it runs (the
// window program's CShortcutPortal), not for a command: from here there is
// only the way through System Settings.
int KdeTrigger(const TriggerKey* key, const std::string& command, std::string* said, std::string* complaint)
{
    // An unset version, or one that atoi reads as less than 6, selects the second menu path.
    const char* version = Env("KDE_SESSION_VERSION");
    const bool plasma6 = version && std::atoi(version) >= 6;
    const char* const place = plasma6 ? "System Settings > Keyboard > Shortcuts > Add New > Command or Script"
                                      : "System Settings > Shortcuts > Custom Shortcuts > Edit > New > "
                                        "Global Shortcut > Command/URL";
    if (key) {
        *said += std::string("KDE Plasma: in ") + place + ",\n";
        *said += "give it the command " + command + " and the key " + CommonKey(*key) + ".\n";
    } else {
        *said += std::string("KDE Plasma: delete the shortcut that runs ") + command + " in " + place + ".\n";
    }
    *complaint += "brisko: KDE Plasma: no shortcut can be set from the command line there; nothing changed\n";
    return 1;
}

int HyprlandTrigger(const TriggerKey* key, const std::string& command, std::string* said, std::string* complaint)
{
    const std::string file = ConfigHome() + "/hypr/hyprland.conf";
    // For Super+F10 the line reads "bind = SUPER, F10, exec, /usr/bin/brisko --instant". Commas
    // part the fields, and SetupTrigger has already refused a launcher path that holds one.
    if (key) {
        *said += "Hyprland: add this line to " + file + " (Hyprland reads it again by itself):\n";
        *said += "bind = " + HyprlandKey(*key) + ", exec, " + command + "\n";
    } else {
        *said += "Hyprland: delete the line that binds " + command + " from " + file + ".\n";
    }
    *complaint += "brisko: Hyprland: Brisko does not edit its configuration; nothing changed\n";
    return 1;
}

int XfceTrigger(const TriggerKey* key, const std::string& command, std::string* said, std::string* complaint)
{
    if (key) {
        // The printed command needs its quotes around this, since a shell would take the < and >
        // of "<Super>F10" for redirections.
        const std::string accelerator = GnomeAccelerator(*key);
        *said += "Xfce: in Settings > Keyboard > Application Shortcuts > Add, the command " + command
            + " and the key " + CommonKey(*key) + "; or:\n";
        *said += "xfconf-query -c xfce4-keyboard-shortcuts -p '/commands/custom/" + accelerator
            + "' -n -t string -s '" + command + "'\n";
    } else {
        *said += "Xfce: remove the shortcut that runs " + command
            + " in Settings > Keyboard > Application Shortcuts.\n";
    }
    *complaint += "brisko: Xfce: Brisko does not set shortcuts there itself; nothing changed\n";
    return 1;
}

int UnknownDesktop(const TriggerKey* key, const std::string& command, std::string* complaint)
{
    const char* current = Env("XDG_CURRENT_DESKTOP");
    *complaint += "brisko: cannot tell which desktop this is (XDG_CURRENT_DESKTOP is "
        + (current ? "\"" + std::string(current) + "\"" : std::string("not set")) + "); ";
    if (key)
        *complaint += "bind " + CommonKey(*key) + " to " + command + " in its keyboard settings\n";
    else
        *complaint += "remove the shortcut that runs " + command + " in its keyboard settings\n";
    return 1;
}

} // namespace

int DetectDesktop()
{
    if (Env("SWAYSOCK"))
        return DESK_SWAY;
    if (Env("HYPRLAND_INSTANCE_SIGNATURE"))
        return DESK_HYPRLAND;
    if (Env("I3SOCK"))
        return DESK_I3;
    // A list such as "ubuntu:GNOME": the first one we know.
    if (const char* current = Env("XDG_CURRENT_DESKTOP")) {
        const std::string list = current;
        // In "ubuntu:GNOME" the first name ends at 6 and is unknown, so begin moves to 7 and
        // "GNOME" is found. The last name ends at the list's size, which puts begin one past it
        // and ends the loop.
        for (std::size_t begin = 0; begin <= list.size();) {
            std::size_t end = list.find(':', begin);
            if (end == std::string::npos)
                end = list.size();
            const int desktop = DesktopNamed(list.substr(begin, end - begin));
            if (desktop != DESK_UNKNOWN)
                return desktop;
            begin = end + 1;
        }
    }
    // Reached also when XDG_CURRENT_DESKTOP is set but holds no name we know.
    if (const char* session = Env("XDG_SESSION_DESKTOP"))
        return DesktopNamed(session);
    return DESK_UNKNOWN;
}

int SetupTrigger(const char* keyText, bool remove, const std::string& launcher, std::string* said,
                 std::string* complaint)
{
    TriggerKey key;
    // For a removal keyText is not looked at, and key stays empty.
    if (!remove) {
        const char* text = keyText ? keyText : TRIGGER_DEFAULT_KEY;
        // Checked before the launcher and the desktop, so a bad KEY gives 2 wherever brisko runs.
        if (ParseTriggerKey(text, &key) < 0) {
            *complaint += std::string("brisko: not a key: \"") + text
                + "\"; write it as F10, Super+F10 or Ctrl+Alt+K (modifiers Super, Ctrl, Alt, Shift)\n";
            return 2;
        }
    }
    // This is how a failure of RunningProgram arrives here.
    if (launcher.empty()) {
        *complaint += "brisko: cannot find its own program file for the shortcut's command\n";
        return 1;
    }
    const TriggerKey* const wanted = remove ? nullptr : &key;
    const int desktop = DetectDesktop();
    // GNOME comes first because it alone gets the launcher quoted; the command built below holds
    // the path as it is.
    if (desktop == DESK_GNOME) {
        const std::string command = ShellQuoted(launcher) + " --instant";
        return remove ? RemoveGnomeTrigger(said, complaint) : SetupGnomeTrigger(key, command, said, complaint);
    }
    const std::string command = launcher + " --instant";
    if (desktop == DESK_KDE)
        return KdeTrigger(wanted, command, said, complaint);
    if (desktop == DESK_XFCE)
        return XfceTrigger(wanted, command, said, complaint);
    // The answers for KDE, Xfce and an unknown desktop are only instructions to the user, so they
    // are given before the path is checked.
    if (desktop == DESK_UNKNOWN)
        return UnknownDesktop(wanted, command, complaint);
    // Written into the compositor's own command lines as they are.
    if (!PlainPath(launcher)) {
        *complaint += "brisko: the path " + launcher
            + " holds characters that a binding's command would read; run brisko from a path of letters, "
              "digits and / . _ + - only (the installed /usr/bin/brisko is one)\n";
        return 1;
    }
    if (desktop == DESK_HYPRLAND)
        return HyprlandTrigger(wanted, command, said, complaint);
    const bool i3 = desktop == DESK_I3;
    // SetupSwayTrigger gets the launcher without its argument because it adds --instant itself.
    // The removal finds bindings by the command they run and needs neither key nor launcher.
    return remove ? RemoveSwayTrigger(i3, said, complaint)
                  : SetupSwayTrigger(i3, key, launcher, said, complaint);
}

std::string RunningProgram()
{
    char self[PATH_MAX];
    // readlink writes no terminating null, so the string has to be built from the length it
    // returns. A failure gives -1 and thus an empty path.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    return std::string(self, static_cast<std::size_t>(n));
}
