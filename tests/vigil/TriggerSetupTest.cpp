// `brisko --setup-trigger` on each desktop: GNOME through the real
// gsettings on a keyfile of a throwaway home, sway and i3 through stand-ins
// for swaymsg and i3-msg that answer from a configuration and write down
// every argument vector they get (the real sway is the desktop test's).

#include "HelperProgram.h"
#include "TriggerSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A path without blanks or quotes, so the expected commands below hold it as it stands; a test
// about quoting passes a launcher of its own to Trigger.
const char* const LAUNCHER = "/opt/brisko/bin/brisko";
const char* const MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys";
// A relocatable schema: it names the keys of one custom shortcut but no place for them, so
// gsettings must be given "schema:path", which callers of Get build from this name and one of the
// paths below.
const char* const CUSTOM = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// The slash at both ends is part of a settings path. This same string is expected as Brisko's
// element in the custom-keybindings list and as the path its name, command and binding are read
// from.
const char* const BRISKO_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/brisko/";
const char* const TERMINAL_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";
const char* const FILES_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/";

// Two shortcuts of the user's, as GNOME's keyfile back end keeps them.
const char* const USER_SHORTCUTS =
    "[org/gnome/settings-daemon/plugins/media-keys]\n"
    "custom-keybindings=['/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/', "
    "'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/']\n"
    "\n"
    "[org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0]\n"
    "name='Terminal'\n"
    "command='foot'\n"
    "binding='<Super>t'\n"
    "\n"
    "[org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1]\n"
    "name='Files'\n"
    "command='nautilus'\n"
    "binding='<Control><Alt>e'\n";

// A file that cannot be opened reads as "", so comparing a log with "" also holds when no program
// ever wrote it. Binary mode keeps the bytes as they are for the byte-for-byte comparisons of the
// keyfile.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The stream is a temporary, closed at the end of this statement, so the whole text is in the
    // file before the caller starts a program that reads or runs it.
    std::ofstream(path, std::ios::binary) << text;
}

// A throwaway home for one test: its configuration directory, a private
// run-time directory and a bin directory first on PATH; the session
// variables of whatever desktop runs the tests are put aside.
class Scratch {
public:
    Scratch()
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the name it chose
        // over the X's. Failure aborts, as a fatal gtest assertion cannot be used in a
        // constructor.
        char base[] = "/tmp/brisko-setup-trigger-XXXXXX";
        if (!mkdtemp(base))
            std::abort();
        m_base = base;
        for (const char* dir : { "/config", "/run", "/bin" })
            mkdir((m_base + dir).c_str(), 0700);
        // These six stay unset after Save, so a test sees no desktop until it sets a variable
        // itself, and gsettings looks for its schemas in the usual places. The four saved below
        // get scratch values instead.
        for (const char* name : { "SWAYSOCK", "I3SOCK", "HYPRLAND_INSTANCE_SIGNATURE", "XDG_CURRENT_DESKTOP",
                                  "XDG_SESSION_DESKTOP", "GSETTINGS_SCHEMA_DIR" })
            Save(name);
        Save("GSETTINGS_BACKEND");
        Save("XDG_CONFIG_HOME");
        Save("XDG_RUNTIME_DIR");
        Save("PATH");
        // With the keyfile back end and this configuration directory, the gsettings started by the
        // tests and by the code under test reads and writes the scratch keyfile. Without either
        // one, the tests would change the real settings of whoever runs them.
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("XDG_CONFIG_HOME", (m_base + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_base + "/run").c_str(), 1);
        const char* path = std::getenv("PATH");
        setenv("PATH", (m_base + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    }
    ~Scratch()
    {
        // Whether a variable was set is kept apart from its value: one that was set but empty
        // comes back empty, one that was unset is unset again. This also undoes what the test
        // itself set, as long as the name went through Save.
        for (const auto& saved : m_saved)
            if (saved.second.first)
                setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else
                unsetenv(saved.first.c_str());
        std::filesystem::remove_all(m_base);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string File(const std::string& name) const { return m_base + "/" + name; }
    // Where GLib's keyfile back end keeps its settings under XDG_CONFIG_HOME; a different name
    // here would leave gsettings reading defaults instead of the text from SetKeyfile.
    std::string Keyfile() const { return m_base + "/config/glib-2.0/settings/keyfile"; }

    void SetKeyfile(const std::string& text) const
    {
        std::filesystem::create_directories(m_base + "/config/glib-2.0/settings");
        WriteAll(Keyfile(), text);
    }

    // A program on PATH, made of these shell commands.
    void SetProgram(const std::string& name, const std::string& commands) const
    {
        const std::string path = m_base + "/bin/" + name;
        WriteAll(path, "#!/bin/sh\n" + commands + "\n");
        // A file made by an output stream has no execute permission, so without this the program
        // could not be started.
        chmod(path.c_str(), 0755);
    }

private:
    void Save(const char* name)
    {
        // Must run before the variable gets its scratch value, or the destructor would put that
        // value back. Save also unsets the variable, so a name that is saved and not set again is
        // absent for the test.
        const char* value = std::getenv(name);
        m_saved.push_back({ name, { value != nullptr, value ? value : "" } });
        unsetenv(name);
    }

    std::string m_base;
    // Name, then whether it was set, then its value ("" when unset).
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

// What one call of SetupTrigger gave. The tests expect status 0 when the work is done or there is
// nothing to do, 1 when the trigger was not set up or still stands, and 2 for a bad key.
struct Outcome {
    int status;
    std::string said;
    std::string complaint;
};

// A null key asks for the default, which the tests expect to be F10; an empty string is a key, and
// a bad one. Removal is called with a null key throughout.
Outcome Trigger(const char* key, bool remove = false, const std::string& launcher = LAUNCHER)
{
    Outcome run;
    run.status = SetupTrigger(key, remove, launcher, &run.said, &run.complaint);
    return run;
}

// A value as gsettings prints it, its line end dropped.
std::string Get(const std::string& schema, const char* key)
{
    std::string out;
    std::string err;
    // The failure is returned as if it were the value: no expected value looks like it, so the
    // comparison in the test fails and prints what gsettings complained of.
    if (RunHelper({ "gsettings", "get", schema, key }, 10000, &out, &err) != 0)
        return "(gsettings failed: " + err + ")";
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Reads one key of Brisko's own entry. A key that was never written, or was reset, prints the
// schema's default, which for these strings is ''.
std::string Brisko(const char* key) { return Get(std::string(CUSTOM) + ":" + BRISKO_PATH, key); }

// The GNOME tests need gsettings and the media-keys schema
// (gnome-settings-daemon-common).
bool GnomeSettingsMissing(std::string* why)
{
    std::string out;
    if (RunHelper({ "gsettings", "list-keys", MEDIA_KEYS }, 10000, &out, why) == 0)
        return false;
    // A program can fail without a word on its error output; the skip message then still gives a
    // reason. This relies on the caller passing an empty string.
    if (why->empty())
        *why = "no schema " + std::string(MEDIA_KEYS);
    return true;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would end
// the helper and the test would go on. The do-while makes it one statement and keeps "why" out of
// the test's scope.
#define SKIP_WITHOUT_GNOME_SETTINGS()                                                                             \
    do {                                                                                                          \
        std::string why;                                                                                          \
        if (GnomeSettingsMissing(&why))                                                                           \
            GTEST_SKIP() << "gsettings or the media-keys schema is missing: " << why;                            \
    } while (0)

} // namespace

TEST(DetectDesktop, TheCompositorsSocketFirstThenTheSessionsName)
{
    // A null pointer unsets the variable, "" sets it to nothing. The two are separate cases, since
    // an empty SWAYSOCK must not count as a running sway.
    struct Case {
        const char* sway;
        const char* hyprland;
        const char* i3;
        const char* current;
        const char* session;
        int desktop;
    };
    // The order is tested by rows that contradict themselves: with SWAYSOCK, I3SOCK and the name
    // GNOME all present, sway wins. XDG_CURRENT_DESKTOP is a list split at colons, so
    // "ubuntu:GNOME" is GNOME by its second name; "Unity:Weird" has no known name, and the session
    // name "plasma" then decides for KDE.
    const Case cases[] = {
        { "/run/sway.sock", nullptr, "/run/sway.sock", "GNOME", nullptr, DESK_SWAY },   // sway sets I3SOCK too
        { nullptr, "abc_123", nullptr, "Hyprland", nullptr, DESK_HYPRLAND },
        { nullptr, nullptr, "/tmp/i3/ipc", nullptr, nullptr, DESK_I3 },
        { nullptr, nullptr, nullptr, "ubuntu:GNOME", "ubuntu", DESK_GNOME },
        { nullptr, nullptr, nullptr, "GNOME-Classic:GNOME", nullptr, DESK_GNOME },
        { nullptr, nullptr, nullptr, "KDE", "plasmawayland", DESK_KDE },
        { nullptr, nullptr, nullptr, "XFCE", nullptr, DESK_XFCE },
        { nullptr, nullptr, nullptr, "sway", nullptr, DESK_SWAY },
        { nullptr, nullptr, nullptr, nullptr, "gnome", DESK_GNOME },
        { nullptr, nullptr, nullptr, "Unity:Weird", "plasma", DESK_KDE },   // the list names none we know
        { nullptr, nullptr, nullptr, "Weird", nullptr, DESK_UNKNOWN },
        { nullptr, nullptr, nullptr, "", "", DESK_UNKNOWN },
        { "", nullptr, nullptr, nullptr, nullptr, DESK_UNKNOWN },
    };
    Scratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current ? c.current : "-") + " / " + (c.session ? c.session : "-"));
        const std::pair<const char*, const char*> vars[] = {
            { "SWAYSOCK", c.sway }, { "HYPRLAND_INSTANCE_SIGNATURE", c.hyprland }, { "I3SOCK", c.i3 },
            { "XDG_CURRENT_DESKTOP", c.current }, { "XDG_SESSION_DESKTOP", c.session },
        };
        // Every one of the five is set or unset for each case, so nothing of the case before
        // remains and one Scratch serves the whole table. Its destructor restores them, as it
        // saved these same names.
        for (const auto& var : vars)
            if (var.second)
                setenv(var.first, var.second, 1);
            else
                unsetenv(var.first);
        EXPECT_EQ(DetectDesktop(), c.desktop);
    }
}

// A key that is not a key is a usage error, on any desktop, before
// anything is looked at.
TEST(SetupTrigger, BadKeyIsRefusedWithNothingChanged)
{
    SKIP_WITHOUT_GNOME_SETTINGS();
    Scratch scratch;
    // A working GNOME with shortcuts in place, so that a key wrongly accepted would show as a
    // change in the keyfile.
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    scratch.SetKeyfile(USER_SHORTCUTS);
    // An unknown modifier, a function key past F35, a modifier without a key, and two keys with a
    // command behind them. The last two matter most: a parser that stopped after "F10" would let
    // the rest through to a compositor's command line.
    for (const char* key : { "Hyper+F10", "F36", "Super+", "F10;exec rm -rf ~", "Super+F10 exec x", "" }) {
        SCOPED_TRACE(key);
        const Outcome run = Trigger(key);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.complaint.find("not a key"), std::string::npos) << run.complaint;
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(ReadAll(scratch.Keyfile()), USER_SHORTCUTS);
    }
}

TEST(GnomeTrigger, SetUpBesideTheUsersShortcuts)
{
    SKIP_WITHOUT_GNOME_SETTINGS();
    Scratch scratch;
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    scratch.SetKeyfile(USER_SHORTCUTS);
    const Outcome run = Trigger("Super+F10");
    EXPECT_EQ(run.status, 0) << run.complaint;
    EXPECT_EQ(run.complaint, "");
    EXPECT_NE(run.said.find("<Super>F10"), std::string::npos) << run.said;
    // Brisko's path is expected last, after the user's two in their old order.
    EXPECT_EQ(Get(MEDIA_KEYS, "custom-keybindings"),
              std::string("['") + TERMINAL_PATH + "', '" + FILES_PATH + "', '" + BRISKO_PATH + "']");
    EXPECT_EQ(Brisko("name"), "'Brisko instant'");
    EXPECT_EQ(Brisko("command"), "'/opt/brisko/bin/brisko --instant'");
    EXPECT_EQ(Brisko("binding"), "'<Super>F10'");
    // The user's entries are read back one key each, as the list alone would not show that an
    // entry's contents were overwritten.
    EXPECT_EQ(Get(std::string(CUSTOM) + ":" + TERMINAL_PATH, "binding"), "'<Super>t'");
    EXPECT_EQ(Get(std::string(CUSTOM) + ":" + FILES_PATH, "command"), "'nautilus'");
}

// Set up again, with the same key or another: one Brisko entry, changed.
TEST(GnomeTrigger, RepeatedSetUpKeepsOneEntry)
{
    SKIP_WITHOUT_GNOME_SETTINGS();
    Scratch scratch;
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    scratch.SetKeyfile(USER_SHORTCUTS);
    ASSERT_EQ(Trigger(nullptr).status, 0);
    // The list after the first set up is the measure for the later ones: a second path for Brisko,
    // or a changed order, would make it differ.
    const std::string once = Get(MEDIA_KEYS, "custom-keybindings");
    EXPECT_EQ(Brisko("binding"), "'F10'");
    ASSERT_EQ(Trigger(nullptr).status, 0);
    EXPECT_EQ(Get(MEDIA_KEYS, "custom-keybindings"), once);
    const Outcome changed = Trigger("Ctrl+Alt+K");
    ASSERT_EQ(changed.status, 0) << changed.complaint;
    EXPECT_NE(changed.said.find("changed"), std::string::npos) << changed.said;
    EXPECT_EQ(Get(MEDIA_KEYS, "custom-keybindings"), once);
    // The key is translated for GNOME: Ctrl becomes <Control>, and the letter K is written in
    // lower case.
    EXPECT_EQ(Brisko("binding"), "'<Control><Alt>k'");
}

// --remove puts the list back exactly as it was, the user's shortcuts and
// their order, and an untouched list back to its default.
TEST(GnomeTrigger, RemoveRestoresTheList)
{
    SKIP_WITHOUT_GNOME_SETTINGS();
    // The empty keyfile leaves the list unset, so "before" is the schema's default; the other run
    // starts from a list of two.
    for (const char* keyfile : { USER_SHORTCUTS, "" }) {
        SCOPED_TRACE(*keyfile ? "with the user's shortcuts" : "with none");
        Scratch scratch;
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        scratch.SetKeyfile(keyfile);
        const std::string before = Get(MEDIA_KEYS, "custom-keybindings");
        ASSERT_EQ(Trigger("Super+F10").status, 0);
        // Makes the comparison after removal mean something: had set up changed nothing, the list
        // would equal "before" without any removal.
        ASSERT_NE(Get(MEDIA_KEYS, "custom-keybindings"), before);
        const Outcome run = Trigger(nullptr, true);
        EXPECT_EQ(run.status, 0) << run.complaint;
        EXPECT_NE(run.said.find("removed"), std::string::npos) << run.said;
        EXPECT_EQ(Get(MEDIA_KEYS, "custom-keybindings"), before);
        EXPECT_EQ(Brisko("binding"), "''");
        EXPECT_EQ(Brisko("command"), "''");
        // Removed again: nothing there, nothing changed, and that is no failure.
        const std::string after = ReadAll(scratch.Keyfile());
        // The second removal finds no entry. It must not even rewrite the keyfile, which is why
        // the file's text is compared and not just the values.
        const Outcome again = Trigger(nullptr, true);
        EXPECT_EQ(again.status, 0) << again.complaint;
        EXPECT_NE(again.said.find("nothing changed"), std::string::npos) << again.said;
        EXPECT_EQ(ReadAll(scratch.Keyfile()), after);
    }
}

// A key another shortcut has, custom or GNOME's own, is refused and the
// settings stay as they were, byte for byte.
TEST(GnomeTrigger, KeyTakenIsRefusedWithNothingChanged)
{
    SKIP_WITHOUT_GNOME_SETTINGS();
    // The holder is what the complaint must name: a custom shortcut by its name in quotes, a
    // built-in one by its settings key. The schema is null for custom shortcuts, whose schema the
    // skip macro has checked already.
    struct Case { const char* key; const char* holder; const char* schema; };
    const Case cases[] = {
        { "Super+T",    "\"Terminal\"", nullptr },                                  // <Super>t, in another case
        { "Ctrl+Alt+E", "\"Files\"",    nullptr },
        { "Alt+F4",     "close",        "org.gnome.desktop.wm.keybindings" },       // its default
        { "Super+F9",   "maximize",     "org.gnome.desktop.wm.keybindings" },       // set below
        { "Ctrl+Alt+F10", "switch-to-session-10", "org.gnome.mutter.wayland.keybindings" },
    };
    // Super+F9 is put second in the list of maximize, so a search that looked only at the first
    // accelerator of a key would miss the clash.
    const std::string keyfile = std::string(USER_SHORTCUTS)
        + "\n[org/gnome/desktop/wm/keybindings]\nmaximize=['<Super>Up', '<Super>F9']\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Scratch scratch;
        std::string out;
        std::string err;
        // A schema may be absent although media-keys is there. The loop goes on instead of calling
        // GTEST_SKIP, which would end the test and lose the remaining keys.
        if (c.schema && RunHelper({ "gsettings", "list-keys", c.schema }, 10000, &out, &err) != 0) {
            std::printf("skipped %s: no schema %s\n", c.key, c.schema);
            continue;
        }
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        scratch.SetKeyfile(keyfile);
        const Outcome run = Trigger(c.key);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.complaint.find(c.holder), std::string::npos) << run.complaint;
        EXPECT_NE(run.complaint.find("nothing changed"), std::string::npos) << run.complaint;
        EXPECT_EQ(run.said, "");
        EXPECT_EQ(ReadAll(scratch.Keyfile()), keyfile);
    }
}

// The command goes to GNOME, which splits it as a shell would: a path with
// a blank or a quote stays one word.
TEST(GnomeTrigger, CommandKeepsAnyPathOneWord)
{
    SKIP_WITHOUT_GNOME_SETTINGS();
    Scratch scratch;
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    ASSERT_EQ(Trigger("F10", false, "/home/u/my apps/it's/brisko").status, 0);
    // Three layers of quoting. For the shell the path is put in single quotes and its own quote
    // becomes '\'' between them. gsettings prints a text holding single quotes in double quotes
    // and doubles the backslash, giving '\\''. The C++ literal doubles each of those again.
    EXPECT_EQ(Brisko("command"), "\"'/home/u/my apps/it'\\\\''s/brisko' --instant\"");
}

TEST(GnomeTrigger, GsettingsMissingIsSaid)
{
    Scratch scratch;
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    // PATH is now the scratch bin directory alone, which is empty here, so gsettings cannot be
    // found even where it is installed. For the same reason the test needs no skip.
    setenv("PATH", scratch.File("bin").c_str(), 1);
    const Outcome run = Trigger("F10");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.complaint.find("gsettings is not installed"), std::string::npos) << run.complaint;
}

namespace {

// swaymsg or i3-msg as a stand-in: each argument vector it gets goes to
// the log as one line of [argument]s; it answers get_version and
// get_config from files, and commands with success unless a file "refuse"
// holds sway's error.
void SetCompositor(const Scratch& scratch, const char* program, const std::string& version, const std::string& config)
{
    // The replies lie in files that the script prints with cat, so their quotes, dollars and
    // backslashes never pass through the shell's own reading of the script.
    WriteAll(scratch.File("reply-version"), version);
    WriteAll(scratch.File("reply-config"), config);
    const std::string log = scratch.File("log");
    // The first line of the script runs for queries too: swaymsg -t get_config is logged as
    // [-t][get_config]. The brackets show where each argument ends, which a plain joined line
    // would not. The case then matches the arguments joined by blanks. Since "refuse" is tested
    // with -s at each call, a test can switch to refusing by writing the file, and a missing or
    // empty one means success.
    scratch.SetProgram(program,
        "for a in \"$@\"; do printf '[%s]' \"$a\"; done >>'" + log + "'; echo >>'" + log + "'\n"
        "case \"$*\" in\n"
        "'-t get_version') cat '" + scratch.File("reply-version") + "' ;;\n"
        "'-t get_config') cat '" + scratch.File("reply-config") + "' ;;\n"
        "*) if [ -s '" + scratch.File("refuse") + "' ]; then\n"
        "       printf '[{\"success\": false, \"error\": \"%s\"}]' \"$(cat '" + scratch.File("refuse")
            + "')\"; exit 2\n"
        "   fi\n"
        "   echo '[{\"success\": true}]' ;;\n"
        "esac");
}

// sway's JSON for a text, with its escapes.
std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    // A slash is written as \/, which JSON allows, so a reader that does not undo the escape gets
    // wrong paths. Backslashes and other control characters are passed through as they are; the
    // text given must not hold any.
    for (const char c : text)
        json += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : c == '/' ? std::string("\\/")
                                                                                             : std::string(1, c);
    return json + "\"";
}

// The commands the compositor got, -t queries left out.
std::string Commands(const Scratch& scratch)
{
    std::string commands;
    std::ifstream in(scratch.File("log"));
    // Each kept line gets its line end back, so the result compares directly with the expected
    // text. With no log, or only queries in it, the result is "".
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 4, "[-t]") != 0)
            commands += line + "\n";
    return commands;
}

} // namespace

TEST(SwayTrigger, BindsForTheSessionAndTakesItAwayAgain)
{
    Scratch scratch;
    setenv("SWAYSOCK", scratch.File("sway-ipc.sock").c_str(), 1);
    const std::string include = scratch.File("config.d");
    std::filesystem::create_directories(include);
    // This binding is in the included file and not in the get_config reply, so the clash with
    // Shift+Super+E can be found only by following the include line. It also needs $mod from the
    // main text, and a comparison that ignores the order of modifiers and the case of the letter.
    WriteAll(include + "/keys", "bindsym $mod+Shift+e exit\n");
    const std::string config = "set $mod Mod4\nbindsym $mod+Return exec foot\ninclude " + include + "/*\n";
    SetCompositor(scratch, "swaymsg",
                  "{\"major\": 1, \"loaded_config_file_name\": " + JsonString(scratch.File("sway.conf")) + "}",
                  "{\"config\": " + JsonString(config) + "}");

    struct Step { const char* key; bool remove; int status; const char* commands; const char* said; };
    // The steps build on each other. The configuration reply stays the same throughout, so F10 in
    // the fifth step, and Mod4+F9 in the sixth, must be known from what SetupTrigger kept of the
    // earlier calls. The old key is unbound before the new one is bound. The last step finds
    // nothing left and sends no command.
    const Step steps[] = {
        { "Super+Return",  false, 1, "", nullptr },
        { "Shift+Super+E", false, 1, "", nullptr },                              // from the included file
        { nullptr,         false, 0, "[--][bindsym][F10][exec][/opt/brisko/bin/brisko][--instant]\n",
          "add this line to " },
        { nullptr,         false, 0, "[--][bindsym][F10][exec][/opt/brisko/bin/brisko][--instant]\n", nullptr },
        // Another key: the first one goes.
        { "Super+F9",      false, 0,
          "[--][unbindsym][F10]\n[--][bindsym][Mod4+F9][exec][/opt/brisko/bin/brisko][--instant]\n",
          "instead of F10" },
        { nullptr,         true,  0, "[--][unbindsym][Mod4+F9]\n", "no longer" },
        { nullptr,         true,  0, "", "nothing changed" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.remove ? "--remove" : step.key ? step.key : "F10"));
        // Commands reads the whole log, so without this a step would also be charged with the
        // commands of those before it.
        std::remove(scratch.File("log").c_str());
        const Outcome run = Trigger(step.key, step.remove);
        EXPECT_EQ(run.status, step.status) << run.complaint;
        EXPECT_EQ(Commands(scratch), step.commands);
        if (step.status == 1) {
            EXPECT_NE(run.complaint.find("bound already"), std::string::npos) << run.complaint;
        }
        if (step.said) {
            EXPECT_NE(run.said.find(step.said), std::string::npos) << run.said;
        }
    }
}

// A binding of brisko --instant in the configuration is ours: set up it
// is no clash, removed it is unbound for the session and its line named.
TEST(SwayTrigger, TheConfigurationsBriskoBindingIsOurs)
{
    Scratch scratch;
    setenv("SWAYSOCK", scratch.File("sway-ipc.sock").c_str(), 1);
    const std::string config = "bindsym --to-code Mod4+F10 exec /usr/bin/brisko --instant\n";
    // The file name reaches the program as JSON with \/ for each slash; the message checked below
    // must have the plain path.
    SetCompositor(scratch, "swaymsg", "{\"loaded_config_file_name\": \"\\/home\\/u\\/.config\\/sway\\/config\"}",
                  "{\"config\": " + JsonString(config) + "}");
    const Outcome setup = Trigger("Super+F10");
    EXPECT_EQ(setup.status, 0) << setup.complaint;
    EXPECT_NE(setup.said.find("/home/u/.config/sway/config, line 1"), std::string::npos) << setup.said;
    // Drops what set up sent, so that the expected commands are those of the removal alone.
    std::remove(scratch.File("log").c_str());
    const Outcome removed = Trigger(nullptr, true);
    EXPECT_EQ(removed.status, 0) << removed.complaint;
    // Two unbinds: the key in its plain form, and the binding as the configuration has it, with
    // its --to-code repeated.
    EXPECT_EQ(Commands(scratch), "[--][unbindsym][Mod4+F10]\n[--][unbindsym][--to-code][Mod4+F10]\n");
    EXPECT_NE(removed.said.find("bindsym --to-code Mod4+F10 exec /usr/bin/brisko --instant"), std::string::npos)
        << removed.said;
}

TEST(SwayTrigger, RefusalsOfSwayAndOfThePathAreSaid)
{
    Scratch scratch;
    setenv("SWAYSOCK", scratch.File("sway-ipc.sock").c_str(), 1);
    SetCompositor(scratch, "swaymsg", "{}", "{\"config\": \"\"}");
    WriteAll(scratch.File("refuse"), "Unknown key or button 'F35'");
    const Outcome refused = Trigger("F35");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.complaint.find("Unknown key or button 'F35'"), std::string::npos) << refused.complaint;
    // A path sway or its shell would read is not written into its command.
    std::remove(scratch.File("log").c_str());
    const Outcome unplain = Trigger("F10", false, "/home/u/my apps/brisko");
    EXPECT_EQ(unplain.status, 1);
    EXPECT_NE(unplain.complaint.find("/home/u/my apps/brisko"), std::string::npos) << unplain.complaint;
    // The raw log, not Commands: the path must be refused before swaymsg is run at all, even for a
    // query.
    EXPECT_EQ(ReadAll(scratch.File("log")), "");
    // No swaymsg at all.
    setenv("PATH", scratch.File("run").c_str(), 1);
    const Outcome missing = Trigger("F10");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.complaint.find("swaymsg is not installed"), std::string::npos) << missing.complaint;
}

// i3 takes bindings only from its file: a free key gets the line to add
// (status 1, nothing bound), a taken one is refused, one bound to brisko
// --instant is set up already.
TEST(I3Trigger, SaysTheLineForItsFile)
{
    Scratch scratch;
    setenv("I3SOCK", scratch.File("i3-ipc").c_str(), 1);
    // The configuration is given as plain text here, where sway's reply wraps it in JSON.
    SetCompositor(scratch, "i3-msg", "{\"loaded_config_file_name\":\"/home/u/.config/i3/config\"}",
                  "set $mod Mod1\nbindsym $mod+Return exec i3-sensible-terminal\n"
                  "bindsym F12 exec --no-startup-id brisko --instant\n");
    struct Case { const char* key; bool remove; int status; const char* said; const char* complaint; };
    // With $mod as Mod1, Alt+Return meets the terminal's binding while Super+F10 is free. F12
    // counts as Brisko's although its line has --no-startup-id and a bare program name. Removal
    // fails with status 1, because the line stays in the file until the user takes it out.
    const Case cases[] = {
        { "Super+F10",  false, 1, "bindsym Mod4+F10 exec /opt/brisko/bin/brisko --instant\n", "not bound yet" },
        { "Alt+Return", false, 1, nullptr,                                                      "bound already" },
        { "F12",        false, 0, "already",                                                    nullptr },
        { nullptr,      true,  1, "bindsym F12 exec --no-startup-id brisko --instant",         "stays" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remove ? "--remove" : c.key);
        const Outcome run = Trigger(c.key, c.remove);
        EXPECT_EQ(run.status, c.status);
        if (c.said) {
            EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
        }
        if (c.complaint) {
            EXPECT_NE(run.complaint.find(c.complaint), std::string::npos) << run.complaint;
        }
    }
    // The log is kept through all four cases, so this one check covers them: queries were allowed,
    // commands were not.
    EXPECT_EQ(Commands(scratch), "");
}

// Where Brisko sets nothing up itself it says how, and fails.
TEST(SetupTrigger, OtherDesktopsAreToldHow)
{
    struct Case { const char* current; const char* key; const char* said; const char* complaint; };
    const Case cases[] = {
        { "KDE",      "Super+F10",  "System Settings",                         "KDE Plasma" },
        { "Hyprland", "Super+F10",  "bind = SUPER, F10, exec, " "/opt/brisko/bin/brisko --instant", "Hyprland" },
        { "XFCE",     "Ctrl+Alt+K", "'/commands/custom/<Control><Alt>k'",      "Xfce" },
        { "Unknown",  "F10",        "",                                        "cannot tell which desktop" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Scratch scratch;
        setenv("XDG_CURRENT_DESKTOP", c.current, 1);
        const Outcome run = Trigger(c.key);
        // Failure even where instructions were printed, so a script calling this can tell that no
        // key was bound.
        EXPECT_EQ(run.status, 1);
        // An empty expected text is found in any string, so for the unknown desktop this line
        // checks nothing and the complaint decides.
        EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
        EXPECT_NE(run.complaint.find(c.complaint), std::string::npos) << run.complaint;
    }
}
