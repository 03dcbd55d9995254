// The texts `brisko --setup-trigger` reads and writes: keys in each
// desktop's notation, GSettings values, sway and i3 configurations and
// their IPC's JSON.

#include "GVariantText.h"
#include "SwayConfig.h"
#include "TriggerKey.h"

#include <gtest/gtest.h>

#include <map>

// Runs tables of short texts through the parsers and writers for trigger keys, GVariant strings,
// sway and i3 configurations and JSON, and compares each result with the expected text. For keys,
// a text is read into a TriggerKey, which is then written in a desktop's notation or matched
// against another key with SameKey. GVariant strings are also written and read back, and
// configuration scans get their included files through a reader backed by a map, so no test
// touches the disk. Each loop sets SCOPED_TRACE, so a failure names its case.
TEST(TriggerKey, CommonNotationBecomesEachDesktops)
{
    struct Case { const char* text; const char* gnome; const char* sway; const char* hyprland; const char* common; };
    // The typed order and spelling do not survive parsing: "Mod4+Mod1+Return" is written with Alt
    // before Super in all four notations, and PageUp becomes Prior. A letter is lower case for
    // GNOME and sway but upper case for Hyprland and the common form. Hyprland keeps its comma
    // even without modifiers, hence ", F10".
    const Case cases[] = {
        { "F10",              "F10",                "F10",              ", F10",             "F10" },
        { "Super+F10",        "<Super>F10",         "Mod4+F10",         "SUPER, F10",        "Super+F10" },
        { "Ctrl+Alt+K",       "<Control><Alt>k",    "Ctrl+Mod1+k",      "CTRL ALT, K",       "Ctrl+Alt+K" },
        { "shift+win+f3",     "<Shift><Super>F3",   "Shift+Mod4+F3",    "SHIFT SUPER, F3",   "Shift+Super+F3" },
        { "Mod4+Mod1+Return", "<Alt><Super>Return", "Mod1+Mod4+Return", "ALT SUPER, Return", "Alt+Super+Return" },
        { "Control+PageUp",   "<Control>Prior",     "Ctrl+Prior",       "CTRL, Prior",       "Ctrl+Prior" },
        { "XF86Calculator",   "XF86Calculator",     "XF86Calculator",   ", XF86Calculator",  "XF86Calculator" },
        { "Alt+kp_5",         "<Alt>KP_5",          "Mod1+KP_5",        "ALT, KP_5",         "Alt+KP_5" },
        { "F35",              "F35",                "F35",              ", F35",             "F35" },
        { "Super+7",          "<Super>7",           "Mod4+7",           "SUPER, 7",          "Super+7" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TriggerKey key;
        // ASSERT rather than EXPECT, because the writers below would otherwise work on a key that
        // was not filled in. A failure here also ends the test, so later cases do not run.
        ASSERT_EQ(ParseTriggerKey(c.text, &key), 0);
        EXPECT_EQ(GnomeAccelerator(key), c.gnome);
        EXPECT_EQ(SwayKey(key), c.sway);
        EXPECT_EQ(HyprlandKey(key), c.hyprland);
        EXPECT_EQ(CommonKey(key), c.common);
        // The common notation reads back as the same key.
        TriggerKey again;
        ASSERT_EQ(ParseTriggerKey(CommonKey(key).c_str(), &again), 0);
        EXPECT_TRUE(SameKey(key, again));
    }
}

// Anything that is not one key with our modifiers, and every text that
// could carry a second command, is refused.
TEST(TriggerKey, AnythingElseIsRefused)
{
    // F0 and F36 lie just outside the accepted function keys, as F35 is taken in the table above,
    // and F010 shows that a leading zero is not tolerated. "Super+Ctrl" has modifiers but no key,
    // and a bare "XF86" is a prefix without a name.
    const char* const texts[] = {
        "", "+", "Super+", "+F10", "Ctrl++", "F0", "F36", "F010", "Hyper+F10", "Mod3+F10", "Meta+F10",
        "Super F10", "F10 ", "F10;exec rm", "F10,exec", "F10$x", "XF86", "XF86Cal-culator", "XF86Calc'", "<Super>F10",
        "Super+Ctrl", "ab", "é",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TriggerKey key;
        // A marker that a refused text must leave in place, so a caller's key is not half
        // overwritten.
        key.name = "untouched";
        EXPECT_EQ(ParseTriggerKey(text, &key), -1);
        EXPECT_EQ(key.name, "untouched");
    }
}

// Keys as GNOME, sway and i3 write them, compared with ours.
TEST(TriggerKey, OtherProgramsKeysCompareWithOurs)
{
    // The gnome flag picks the reader for theirs. The same flag covers reading and comparing
    // together, so an unreadable key and a different key both count as false.
    struct Case { const char* ours; const char* theirs; bool gnome; bool same; };
    // "<Release>F10" still equals plain F10, whereas an additional Hyper or Mod2 makes the key a
    // different one. An empty accelerator must match nothing.
    const Case cases[] = {
        { "Super+F10",    "<Super>F10",        true,  true },
        { "Super+F10",    "<Mod4>f10",         true,  true },
        { "Ctrl+Alt+F10", "<Primary><Alt>F10", true,  true },
        { "Ctrl+Alt+K",   "<Ctrl><Alt>K",      true,  true },    // letters in either case
        { "Alt+F4",       "<Alt>F4",           true,  true },
        { "F10",          "<Super>F10",        true,  false },
        { "Super+F10",    "<Super><Hyper>F10", true,  false },
        { "F10",          "<Release>F10",      true,  true },
        { "Super+P",      "<Super>p",          true,  true },
        { "F10",          "",                  true,  false },
        { "Super+Return", "Mod4+Return",       false, true },
        { "Super+Return", "super+return",      false, true },
        { "Ctrl+Alt+K",   "Mod1+Control+k",    false, true },
        { "Super+PageUp", "Mod4+Page_Up",      false, true },
        { "F10",          "Mod2+F10",          false, false },
        { "Shift+F10",    "F10",               false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ours) + " vs " + c.theirs);
        TriggerKey ours;
        ASSERT_EQ(ParseTriggerKey(c.ours, &ours), 0);
        TriggerKey theirs;
        // The false passed to ReadSwayKey asks for the lenient reading; the strict one has its own
        // test below.
        const bool read = c.gnome ? ReadGnomeAccelerator(c.theirs, &theirs) : ReadSwayKey(c.theirs, false, &theirs);
        EXPECT_EQ(read && SameKey(ours, theirs), c.same);
    }
}

// A key of the configuration goes back into sway's unbindsym only when it
// is one of ours.
TEST(TriggerKey, StrictReadingTakesOnlyOurKeys)
{
    // A null sway means that the strict reading must refuse the text.
    struct Case { const char* text; const char* sway; };
    // The accepted text is rebuilt from the parsed key, not copied: "Shift+Mod1+Prior" comes out
    // as "Mod1+Shift+Prior". That is why "Mod4+f10;exec" has to fail as a whole instead of losing
    // its tail.
    const Case cases[] = {
        { "Mod4+F10",         "Mod4+F10" },
        { "Shift+Mod1+Prior", "Mod1+Shift+Prior" },
        { "Mod2+F10",         nullptr },
        { "Mod4+f10;exec",    nullptr },
        { "Mod4+button1",     nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TriggerKey key;
        const bool read = ReadSwayKey(c.text, true, &key);
        EXPECT_EQ(read, c.sway != nullptr);
        // If a text is read that should have been refused, the check above has already failed;
        // testing c.sway as well keeps a null pointer out of the string comparison.
        if (read && c.sway) {
            EXPECT_EQ(SwayKey(key), c.sway);
        }
    }
}

TEST(GVariantText, StringsReadAsGsettingsPrintsThem)
{
    struct Case { const char* text; bool ok; std::vector<std::string> strings; };
    const Case cases[] = {
        { "@as []",                              true,  {} },
        { "[]",                                  true,  {} },
        { "['/a/', '/b/']\n",                    true,  { "/a/", "/b/" } },
        { "'<Super>F10'",                        true,  { "<Super>F10" } },
        { "\"it's\"",                            true,  { "it's" } },
        { "\"both ' and \\\" \\\\ \\t\\u00e9\"", true,  { "both ' and \" \\ \t\xc3\xa9" } },
        { "['']",                                true,  { "" } },
        { "uint32 5",                            false, {} },
        { "true",                                false, {} },
        { "['a' 'b']",                           false, {} },
        { "['a',",                               false, {} },
        { "'open",                               false, {} },
        { "['a'] x",                             false, {} },
        { "@ai []",                              false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> strings;
        EXPECT_EQ(ParseGVariantStrings(c.text, &strings), c.ok);
        // After a refusal the contents of strings are left unchecked, so callers should go by the
        // return value alone.
        if (c.ok) {
            EXPECT_EQ(strings, c.strings);
        }
    }
}

TEST(GVariantText, WrittenStringsReadBackTheSame)
{
    // The empty list checks that its written form can be read at all; the last list mixes quotes,
    // a backslash, a line break, non-ASCII text and an empty string, which must keep its place.
    const std::vector<std::string> lists[] = {
        {},
        { "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/brisko/" },
        { "it's", "back\\slash", "\"quoted\"", "new\nline", "日本語", "" },
    };
    for (const auto& list : lists) {
        std::vector<std::string> read;
        ASSERT_TRUE(ParseGVariantStrings(GVariantStringList(list), &read)) << GVariantStringList(list);
        EXPECT_EQ(read, list);
        for (const std::string& text : list) {
            // read still holds the previous result here, so the comparison passes only if the
            // parser replaces the contents instead of appending to them.
            ASSERT_TRUE(ParseGVariantStrings(GVariantString(text), &read));
            EXPECT_EQ(read, std::vector<std::string> { text });
        }
    }
}

namespace {

// Included files from a table instead of the disk.
IncludeReader Files(const std::map<std::string, std::string>& files)
{
    // The map is captured by value, since callers pass a temporary that is gone before the reader
    // is used.
    return [files](const std::string& pattern, const std::string& dir) {
        // A relative name is joined to dir. For "include keys" in /c this gives the table's /keys
        // only when dir is empty; a dir of "/" would give "//keys" and find nothing.
        const std::string path = pattern[0] == '/' ? pattern : dir + "/" + pattern;
        std::vector<IncludedConfig> found;
        for (const auto& file : files)
            if (file.first == path)
                found.push_back({ file.first, file.second });
        return found;
    };
}

// Flattens the bindings to one line each, such as "/c:2 --release --to-code F9 -> exec x", so that
// file, line, flags, order and count are all checked by one string comparison.
std::string Found(const std::vector<ConfigBinding>& bindings)
{
    std::string text;
    for (const ConfigBinding& b : bindings) {
        text += b.file + ":" + std::to_string(b.line) + " ";
        for (const std::string& flag : b.flags)
            text += flag + " ";
        text += b.keys + " -> " + b.command + "\n";
    }
    return text;
}

} // namespace

// The default mode's bindsym lines, as the compositor reads them.
TEST(SwayConfig, BindingsOfTheDefaultModeWithTheirVariables)
{
    struct Case { const char* name; const char* config; const char* found; };
    const Case cases[] = {
        { "variables, longest name first",
          "set $mod Mod4\nset $mod2 Mod1\nset $term foot\nbindsym $mod+Return exec $term\nbindsym $mod2+q kill\n",
          "/c:4 Mod4+Return -> exec foot\n/c:5 Mod1+q -> kill\n" },
        { "flags and comments",
          "# bindsym F1 exec no\n  bindsym --release --to-code F9 exec x\nbindcode 76 exec y\n",
          "/c:2 --release --to-code F9 -> exec x\n" },
        { "another mode's bindings are left out",
          "mode \"resize\" {\n    bindsym Left resize shrink width\n}\nbindsym F2 mode \"resize\"\n",
          "/c:4 F2 -> mode \"resize\"\n" },
        { "a bindsym block",
          "bindsym {\n  Mod4+1 workspace 1\n  Mod4+2 workspace 2\n}\n",
          "/c:2 Mod4+1 -> workspace 1\n/c:3 Mod4+2 -> workspace 2\n" },
        { "a line going on after a backslash",
          "bindsym Mod4+d \\\n    exec menu\nbindsym F3 exec z\n",
          "/c:1 Mod4+d -> exec menu\n/c:3 F3 -> exec z\n" },
        { "included files, with the variables set before",
          "set $mod Mod4\ninclude /inc/*.conf\ninclude keys\nbindsym F4 exec w\n",
          "/inc/*.conf:1 Mod4+k -> exec a\n/keys:2 Ctrl+F10 -> exec b\n/c:4 F4 -> exec w\n" },
        { "a file that includes itself is read once",
          "include /c\nbindsym F5 exec v\n",
          "/c:2 F5 -> exec v\n" },
        { "nothing to bind", "\n\n   \n# only comments\n", "" },
    };
    // The files use $mod without setting it, so variables must carry over from the including file.
    // The /c entry includes itself again, which would go on without end if paths already read were
    // not remembered.
    const IncludeReader files = Files({
        { "/inc/*.conf", "bindsym $mod+k exec a\n" },
        { "/keys", "# Ctrl\nbindsym Ctrl+F10 exec b\n" },
        { "/c", "include /c\n" },
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Found(ScanBindings(c.config, "/c", files)), c.found);
    }
}

TEST(SwayConfig, BriskoInstantCommandsAreOurs)
{
    struct Case { const char* command; bool ours; };
    // The program's name must be exactly brisko after any directory, so notbrisko and brisko-eval
    // fail. Output redirections may follow --instant, but another argument or a second command
    // makes the binding foreign, as does a missing exec.
    const Case cases[] = {
        { "exec brisko --instant",                                true },
        { "exec /usr/bin/brisko --instant",                       true },
        { "exec --no-startup-id \"/opt/b/brisko\" --instant",     true },
        { "exec brisko --instant 2>>/tmp/log",                    true },
        { "exec brisko --instant &>/dev/null",                    true },
        { "exec brisko --instant \"$(wl-paste -p)\"",             false },
        { "exec brisko --instant --show",                         false },
        { "exec brisko --instant;exec rm",                        false },
        { "exec brisko --show",                                   false },
        { "exec notbrisko --instant",                             false },
        { "exec brisko-eval --instant",                           false },
        { "brisko --instant",                                     false },
        { "exec",                                                 false },
        { "",                                                     false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(RunsBriskoInstant(c.command), c.ours);
    }
}

TEST(SwayConfig, JsonStringMembersOfTheReply)
{
    struct Case { const char* json; const char* key; const char* value; };
    const Case cases[] = {
        { "{\"config\": \"set $mod Mod4\\nbindsym \\/x \\\"y\\\"\\n\"}",
          "config", "set $mod Mod4\nbindsym /x \"y\"\n" },
        { "{ \"major\": 1, \"minor\": 7, \"human_readable\": \"1.7\", "
          "\"loaded_config_file_name\": \"\\/home\\/u\\/.config\\/sway\\/config\" }",
          "loaded_config_file_name", "/home/u/.config/sway/config" },
        { "{\"a\": [1, {\"b\": \"}\"}], \"c\": null, \"d\": true, \"e\": \"\\u65e5\\ud83d\\ude00\"}",
          "e", "\xe6\x97\xa5\xf0\x9f\x98\x80" },
        { "[{\"success\": false, \"error\": \"Unknown key\"}]", "error", nullptr },   // not an object
        { "{\"config\": 5}",                                             "config", nullptr },
        { "{\"other\": \"x\"}",                                          "config", nullptr },
        { "{\"config\": \"open",                                         "config", nullptr },
        { "set $mod Mod4",                                               "config", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string value = "untouched";
        EXPECT_EQ(JsonStringMember(c.json, c.key, &value), c.value != nullptr);
        // A null value marks an expected failure and cannot be compared with a string.
        if (c.value) {
            EXPECT_EQ(value, c.value);
        }
    }
}
