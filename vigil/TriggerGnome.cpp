// GNOME's custom shortcuts: a list of settings paths in the media-keys
// schema, each path holding the name, command and binding of one shortcut.

#include "TriggerDesktops.h"

#include "GVariantText.h"
#include "HelperProgram.h"

#include <algorithm>
#include <vector>

namespace {

const char* const s_mediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
const char* const s_customSchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
const char* const s_listKey = "custom-keybindings";
// Setup and removal both find Brisko's entry by this exact path, so a changed path would leave an
// older entry unrecognised. GSettings paths begin and end with a slash.
const char* const s_briskoPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/brisko/";
const char* const s_briskoName = "Brisko instant";
const char* const s_settingsPlace = "Settings > Keyboard > View and Customize Shortcuts > Custom Shortcuts";
const int GSETTINGS_MS = 10000;   // dconf answers in milliseconds; a hung session bus must not hang us

// GNOME's own shortcuts, where a custom one on the same key would fight
// them; schemas missing from this system are passed over.
const char* const s_builtInSchemas[] = {
    "org.gnome.desktop.wm.keybindings",     "org.gnome.settings-daemon.plugins.media-keys",
    "org.gnome.shell.keybindings",          "org.gnome.mutter.keybindings",
    "org.gnome.mutter.wayland.keybindings",
};

// The custom-keybinding schema has no path of its own, and gsettings wants such a schema written
// as "schema:path" to say which entry is meant.
std::string CustomSchema(const std::string& path) { return std::string(s_customSchema) + ":" + path; }

// gsettings with these arguments: 0 with its output, or -1 with one line
// saying why in *why.
int Gsettings(const std::vector<std::string>& args, std::string* out, std::string* why)
{
    std::vector<std::string> argv { "gsettings" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    const int status = RunHelper(argv, GSETTINGS_MS, out, &err);
    if (status == 0)
        return 0;
    // A negative status makes the whole of err the reason; any other failure is gsettings' own
    // exit status, told with the first line of its error output or, when that is empty, with the
    // number.
    const std::string said = FirstLine(err);
    *why = status < 0 ? err : "gsettings: " + (said.empty() ? "exit status " + std::to_string(status) : said);
    return -1;
}

// "schema key value" lines of `gsettings list-recursively`: key and value.
std::vector<std::pair<std::string, std::string>> KeyValues(const std::string& listing)
{
    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\n', at);
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(at, end - at);
        at = end + 1;
        // Only the first two spaces cut, so the value keeps its own:
        // "org.gnome.desktop.wm.keybindings close ['<Alt>F4', '<Super>q']" gives the key close and
        // the whole list as its value. A line with fewer than two spaces is dropped.
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second != std::string::npos)
            values.emplace_back(line.substr(first + 1, second - first - 1), line.substr(second + 1));
    }
    return values;
}

// An absent key, a value that does not parse and a list of several strings all give an empty
// string, which callers take as no value.
std::string StringValue(const std::vector<std::pair<std::string, std::string>>& values, const char* key)
{
    std::vector<std::string> strings;
    for (const auto& value : values)
        if (value.first == key && ParseGVariantStrings(value.second, &strings) && strings.size() == 1)
            return strings[0];
    return std::string();
}

// Whether one of the accelerators in a setting's value is key.
bool HoldsKey(const std::string& value, const TriggerKey& key)
{
    std::vector<std::string> accelerators;
    // list-recursively hands over all keys of a schema, not just shortcuts; a value that does not
    // parse as strings simply holds no key.
    if (!ParseGVariantStrings(value, &accelerators))
        return false;
    for (const std::string& accelerator : accelerators) {
        TriggerKey other;
        if (ReadGnomeAccelerator(accelerator, &other) && SameKey(other, key))
            return true;
    }
    return false;
}

// The custom shortcuts' paths, or false with *why.
bool ReadList(std::vector<std::string>* paths, std::string* why)
{
    std::string out;
    if (Gsettings({ "get", s_mediaKeys, s_listKey }, &out, why) < 0) {
        *why = "GNOME's shortcut settings cannot be read (" + *why + ")";
        return false;
    }
    if (!ParseGVariantStrings(out, paths)) {
        *why = "GNOME's list of custom shortcuts reads " + FirstLine(out) + ", not a list of paths";
        return false;
    }
    return true;
}

// Who has key already, for one line of ours; empty when no one.
std::string KeyHolder(const TriggerKey& key, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // Brisko's own entry does not count as a holder, so running the setup again with the same
        // key goes through.
        if (path == s_briskoPath)
            continue;
        std::string out;
        std::string why;
        if (Gsettings({ "list-recursively", CustomSchema(path) }, &out, &why) < 0)
            continue;
        const auto values = KeyValues(out);
        for (const auto& value : values)
            if (value.first == "binding" && HoldsKey(value.second, key))
                return "the custom shortcut \"" + StringValue(values, "name") + "\" (" + path + ")";
    }
    for (const char* schema : s_builtInSchemas) {
        std::string out;
        std::string why;
        if (Gsettings({ "list-recursively", schema }, &out, &why) < 0)
            continue;
        // The media-keys schema is among these, and its custom-keybindings value holds paths, not
        // accelerators.
        for (const auto& value : KeyValues(out))
            if (value.first != s_listKey && HoldsKey(value.second, key))
                return std::string("GNOME's shortcut ") + value.first + " (" + schema + ")";
    }
    return std::string();
}

} // namespace

int SetupGnomeTrigger(const TriggerKey& key, const std::string& command, std::string* said, std::string* complaint)
{
    const std::string accelerator = GnomeAccelerator(key);
    std::vector<std::string> paths;
    std::string why;
    if (!ReadList(&paths, &why)) {
        *complaint += "brisko: " + why + "\n";
        return 1;
    }
    // Asked before anything is written, so a key found in use leaves the settings as they were.
    const std::string holder = KeyHolder(key, paths);
    if (!holder.empty()) {
        *complaint += "brisko: " + accelerator + " is taken by " + holder + "; nothing changed\n";
        return 1;
    }
    // The entry first, then the list: GNOME never sees a listed path
    // without its command.
    const std::string schema = CustomSchema(s_briskoPath);
    const std::vector<std::vector<std::string>> writes {
        { "set", schema, "name", GVariantString(s_briskoName) },
        { "set", schema, "command", GVariantString(command) },
        { "set", schema, "binding", GVariantString(accelerator) },
    };
    std::string out;
    // The first failure ends the setup, and values written before it stay. An entry left unlisted
    // that way can still be found by RemoveGnomeTrigger, which looks at the entry itself and not
    // only at the list.
    for (const auto& write : writes)
        if (Gsettings(write, &out, &why) < 0) {
            *complaint += "brisko: cannot change GNOME's shortcuts (" + why + ")\n";
            return 1;
        }
    // On a second run the path is in the list already: the three writes have changed the entry in
    // place, and adding the path again would list it twice.
    const bool listed = std::find(paths.begin(), paths.end(), s_briskoPath) != paths.end();
    if (!listed) {
        paths.push_back(s_briskoPath);
        if (Gsettings({ "set", s_mediaKeys, s_listKey, GVariantStringList(paths) }, &out, &why) < 0) {
            *complaint += "brisko: cannot change GNOME's shortcuts (" + why + ")\n";
            return 1;
        }
    }
    *said += "GNOME: " + accelerator + " runs " + command + " now, as the custom shortcut \"" + s_briskoName + "\""
        + (listed ? " (changed)" : "") + ".\n";
    *said += std::string("It is listed in ") + s_settingsPlace + ".\n";
    return 0;
}

int RemoveGnomeTrigger(std::string* said, std::string* complaint)
{
    std::vector<std::string> paths;
    std::string why;
    if (!ReadList(&paths, &why)) {
        *complaint += "brisko: " + why + "\n";
        return 1;
    }
    const std::string schema = CustomSchema(s_briskoPath);
    std::string out;
    std::string binding;
    bool written = false;   // any of the entry's keys holds a value
    // Read before anything is reset, since the closing message names the old binding. A failure
    // here is no error: written stays false, and the list alone decides.
    if (Gsettings({ "list-recursively", schema }, &out, &why) == 0) {
        const auto values = KeyValues(out);
        binding = StringValue(values, "binding");
        for (const char* key : { "name", "command", "binding" })
            written = written || !StringValue(values, key).empty();
    }
    // std::remove moves the other paths to the front in their order and returns where they end, so
    // a path listed more than once goes completely. listed has to be worked out before erase,
    // which invalidates kept.
    const auto kept = std::remove(paths.begin(), paths.end(), s_briskoPath);
    const bool listed = kept != paths.end();
    paths.erase(kept, paths.end());
    // The list is changed before the entry is reset, the reverse of setup, so that here too the
    // path is not left listed without its command.
    if (listed) {
        // An emptied list goes back to its default, as it was before any
        // custom shortcut.
        const std::vector<std::string> write = paths.empty()
            ? std::vector<std::string> { "reset", s_mediaKeys, s_listKey }
            : std::vector<std::string> { "set", s_mediaKeys, s_listKey, GVariantStringList(paths) };
        if (Gsettings(write, &out, &why) < 0) {
            *complaint += "brisko: cannot change GNOME's shortcuts (" + why + ")\n";
            return 1;
        }
    }
    // An unlisted entry that still holds values is removed below; only when both are missing is
    // there nothing to do.
    if (!listed && !written) {
        *said += "GNOME: there is no Brisko shortcut; nothing changed.\n";
        return 0;
    }
    // written is false here when the path was listed but no value of its entry was found, and then
    // the reset is left out.
    if (written && Gsettings({ "reset-recursively", schema }, &out, &why) < 0) {
        *complaint += "brisko: cannot change GNOME's shortcuts (" + why + ")\n";
        return 1;
    }
    *said += std::string("GNOME: the custom shortcut \"") + s_briskoName + "\""
        + (binding.empty() ? std::string() : " (" + binding + ")") + " is removed"
        + (paths.empty() ? std::string()
                         : "; the " + std::to_string(paths.size()) + " other custom shortcut"
                               + (paths.size() == 1 ? " stays" : "s stay"))
        + ".\n";
    return 0;
}
