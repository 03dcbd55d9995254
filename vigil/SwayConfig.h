#pragma once

#include <functional>
#include <string>
#include <vector>

// What `brisko --setup-trigger` reads of a sway or i3 session: the key
// bindings of its configuration, which the compositor gives as text (its
// IPC lists no bindings), and its IPC's JSON replies. No Qt.

struct ConfigBinding {
    std::string file;                  // the file it is written in
    int line = 0;                      // its first line there, from 1
    std::string text;                  // the line as written, its continuations joined
    std::string keys;                  // the keys with the variables put in: "Mod4+Return"
    std::vector<std::string> flags;    // "--release", "--to-code"...
    std::string command;               // with the variables put in
};

struct IncludedConfig {
    std::string file;
    std::string text;
};

// The files an include line names: its pattern with the variables put in,
// and the directory of the file that includes it, for a relative pattern.
using IncludeReader = std::function<std::vector<IncludedConfig>(const std::string& pattern, const std::string& dir)>;

// The bindsym lines of the default mode in text, the configuration read
// from file, and in the files it includes, in the order the compositor
// reads them: "set" variables put in, blocks ("bindsym { ... }") opened
// out, other modes' bindings left out. bindcode lines name key codes, which
// only the keyboard's map turns into keys: they are not read.
std::vector<ConfigBinding> ScanBindings(const std::string& text, const std::string& file, const IncludeReader& include);

// The files a pattern names on this system: "~" for the home, a relative
// pattern in dir, shell wildcards as in the compositor's own include.
std::vector<IncludedConfig> ReadIncludedConfigs(const std::string& pattern, const std::string& dir);

// Whether a binding's command is `exec brisko --instant` (any brisko), its
// output sent anywhere; with a text or another option it is the user's own.
bool RunsBriskoInstant(const std::string& command);

// The string member key of the JSON object in json; false when there is
// none or the text is not such an object.
bool JsonStringMember(const std::string& json, const char* key, std::string* value);
