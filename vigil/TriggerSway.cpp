// sway and i3: their IPC runs commands but lists no bindings, so the
// bindings are read from the configuration's text. sway binds for the
// running session; i3 takes bindings only from its file, which stays the
// user's to edit.

#include "TriggerDesktops.h"

#include "HelperProgram.h"
#include "RuntimeDir.h"
#include "SwayConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int IPC_MS = 5000;
const char* const s_recordName = "/brisko-sway-binding";

// Flags of a binding that unbindsym must be given again to find it.
const char* const s_bindingFlags[] = { "--release", "--locked",       "--to-code",         "--no-repeat",
                                       "--inhibited", "--whole-window", "--exclude-titlebar", "--border" };

// Filled by OpenSession and then only read: the setup and removal keep pointers into bindings,
// which would dangle if that vector grew or changed.
struct Session {
    bool bI3 = false;
    const char* program = "swaymsg";
    const char* name = "sway";
    std::string socket;       // tells this session from an earlier one
    std::string configFile;   // as the compositor names it, for people
    std::vector<ConfigBinding> bindings;
};

// The compositor's program with these arguments: 0 with its output, or -1
// with one line saying why (the compositor's own error when it refused).
int Ipc(const Session& session, const std::vector<std::string>& args, std::string* out, std::string* why)
{
    std::vector<std::string> argv { session.program };
    argv.insert(argv.end(), args.begin(), args.end());
    std::string err;
    const int status = RunHelper(argv, IPC_MS, out, &err);
    if (status == 0)
        return 0;
    if (status < 0) {
        *why = err;
        return -1;
    }
    std::string error;
    // sway answers a command with an array such as [ { "success": false, "error": "..." } ], so
    // the member is looked for from the first brace on. Without one, the first line of the error
    // output is used, or of the normal output when that is empty.
    const std::size_t object = out->find('{');
    if (object != std::string::npos && JsonStringMember(out->substr(object), "error", &error))
        *why = error;
    else
        *why = FirstLine(err.empty() ? *out : err);
    // Callers print the reason in brackets, so it must not stay empty; this gives, for example,
    // "swaymsg: exit status 2".
    if (why->empty())
        *why = std::string(session.program) + ": exit status " + std::to_string(status);
    return -1;
}

int OpenSession(bool i3, Session* session, std::string* complaint)
{
    // These fields must be set before the first Ipc call, which takes the program's name from the
    // session.
    session->bI3 = i3;
    session->program = i3 ? "i3-msg" : "swaymsg";
    session->name = i3 ? "i3" : "sway";
    const char* socket = std::getenv(i3 ? "I3SOCK" : "SWAYSOCK");
    session->socket = socket ? socket : "";
    std::string out;
    std::string why;
    // Asked first because the reply also names the configuration file, which ScanBindings needs
    // for the places it reports.
    if (Ipc(*session, { "-t", "get_version" }, &out, &why) < 0) {
        *complaint += std::string("brisko: cannot reach ") + session->name + " (" + why + ")\n";
        return -1;
    }
    if (!JsonStringMember(out, "loaded_config_file_name", &session->configFile))
        session->configFile = std::string("~/.config/") + session->name + "/config";
    if (Ipc(*session, { "-t", "get_config" }, &out, &why) < 0) {
        *complaint += std::string("brisko: cannot read ") + session->name + "'s configuration (" + why + ")\n";
        return -1;
    }
    // swaymsg gives the JSON reply, i3-msg the configuration's text.
    std::string text;
    if (!JsonStringMember(out, "config", &text))
        text = out;
    session->bindings = ScanBindings(text, session->configFile, ReadIncludedConfigs);
    return 0;
}

std::string Line(const TriggerKey& key, const std::string& launcher)
{
    // For Super+F10 and /usr/bin/brisko this is "bindsym Mod4+F10 exec /usr/bin/brisko --instant".
    // The launcher goes in unquoted, so it must have passed SetupTrigger's check of the path.
    return "bindsym " + SwayKey(key) + " exec " + launcher + " --instant";
}

std::string Where(const ConfigBinding& binding)
{
    return binding.file + ", line " + std::to_string(binding.line);
}

// The key we bound in this session, kept where `--remove` finds it: the
// compositor cannot be asked.
std::string RecordPath()
{
    // Without a runtime directory the path is empty, which the three functions below take as
    // having no record.
    const std::string dir = BriskoRuntimeDir(nullptr);
    return dir.empty() ? dir : dir + s_recordName;
}

bool ReadRecord(const Session& session, TriggerKey* key)
{
    const std::string path = RecordPath();
    if (path.empty())
        return false;
    std::ifstream in(path);
    std::string socket;
    std::string keys;
    // The first line is the session's socket and the second the key. A record with another socket
    // belongs to an earlier session, whose bindings are gone, and is ignored. The key is read
    // strictly because it goes back into an unbindsym command.
    return std::getline(in, socket) && std::getline(in, keys) && socket == session.socket
        && ReadSwayKey(keys, true, key);
}

void WriteRecord(const Session& session, const TriggerKey& key)
{
    const std::string path = RecordPath();
    if (path.empty())
        return;
    {
        // Written beside the old record and renamed over it, so a reader finds either the old
        // record or the new one. The inner block closes the stream, and so writes out its buffer,
        // before the rename.
        std::ofstream out(path + ".new");
        out << session.socket << "\n" << SwayKey(key) << "\n";
        // Nothing is reported, as the binding itself works without a record; only a later removal
        // can no longer learn the key from it.
        if (!out)
            return;
    }
    // Done before the rename, so the record takes its final name with these permissions already
    // set.
    chmod((path + ".new").c_str(), 0600);
    std::rename((path + ".new").c_str(), path.c_str());
}

void DropRecord()
{
    const std::string path = RecordPath();
    if (!path.empty())
        unlink(path.c_str());
}

// unbindsym's arguments for a binding of the configuration; false when a
// flag or the key is one we do not write into a command.
bool UnbindArguments(const ConfigBinding& binding, std::vector<std::string>* args)
{
    // When this returns false, args may be untouched or half filled and must not be used.
    TriggerKey key;
    if (!ReadSwayKey(binding.keys, true, &key))
        return false;
    *args = { "--", "unbindsym" };
    // "bindsym --locked --no-warn Mod4+Page_Up" becomes "-- unbindsym --locked Mod4+Prior": the
    // flag that tells bindings apart is kept, the other is dropped and the key is written our way.
    // The leading "--" keeps swaymsg from reading --locked as an option of its own.
    for (const std::string& flag : binding.flags) {
        bool known = flag == "--no-warn";   // says nothing of which binding it is
        for (const char* bindingFlag : s_bindingFlags)
            if (flag == bindingFlag) {
                args->push_back(flag);
                known = true;
            }
        if (!known)
            return false;
    }
    // The key has to come last, since RemoveSwayTrigger takes args.back() for its message.
    args->push_back(SwayKey(key));
    return true;
}

} // namespace

int SetupSwayTrigger(bool i3, const TriggerKey& key, const std::string& launcher, std::string* said,
                     std::string* complaint)
{
    Session session;
    if (OpenSession(i3, &session, complaint) < 0)
        return 1;
    const std::string keys = SwayKey(key);
    const ConfigBinding* ours = nullptr;
    for (const ConfigBinding& binding : session.bindings) {
        TriggerKey bound;
        // Read without strict, so that a binding with foreign names is still compared. One that
        // cannot be read at all is passed over and does not block the setup.
        if (!ReadSwayKey(binding.keys, false, &bound) || !SameKey(bound, key))
            continue;
        // Another program's use of the key ends the setup here, before any command that changes
        // bindings has been sent.
        if (!RunsBriskoInstant(binding.command)) {
            *complaint += "brisko: " + keys + " is bound already in " + Where(binding) + ": " + binding.text
                + "; nothing changed\n";
            return 1;
        }
        ours = &binding;
    }
    const std::string line = Line(key, launcher);
    if (i3) {
        if (ours) {
            *said += "i3: " + keys + " runs brisko --instant already (" + Where(*ours) + ").\n";
            return 0;
        }
        *said += "i3 takes key bindings only from its configuration: add this line to " + session.configFile
            + ", then reload i3 (i3-msg reload):\n" + line + "\n";
        *complaint += "brisko: i3: " + keys + " is not bound yet\n";
        return 1;
    }
    TriggerKey before;
    // Only a different key recorded in this same session is replaced, so setting up again with a
    // new KEY does not leave two keys bound.
    const bool replaces = ReadRecord(session, &before) && !SameKey(before, key);
    std::string out;
    std::string why;
    if (replaces)
        Ipc(session, { "--", "unbindsym", SwayKey(before) }, &out, &why);   // gone already is as good
    // As with unbindsym, "--" stops swaymsg from taking --instant as its own option.
    if (Ipc(session, { "--", "bindsym", keys, "exec", launcher, "--instant" }, &out, &why) < 0) {
        *complaint += "brisko: sway refused the binding (" + why + ")\n";
        return 1;
    }
    // Recorded only once sway has accepted the binding, so a refused key never gets into the
    // record.
    WriteRecord(session, key);
    *said += "sway: " + keys + " runs " + launcher + " --instant now, in this session"
        + (replaces ? " (instead of " + SwayKey(before) + ")" : std::string()) + ".\n";
    if (ours)
        *said += "The configuration binds it as well (" + Where(*ours) + ").\n";
    else
        *said += "To keep it when sway starts again, add this line to " + session.configFile + ":\n" + line + "\n";
    return 0;
}

int RemoveSwayTrigger(bool i3, std::string* said, std::string* complaint)
{
    Session session;
    if (OpenSession(i3, &session, complaint) < 0)
        return 1;
    std::vector<const ConfigBinding*> written;
    for (const ConfigBinding& binding : session.bindings)
        if (RunsBriskoInstant(binding.command))
            written.push_back(&binding);
    std::string lines;
    for (const ConfigBinding* binding : written)
        lines += binding->text + "    (" + Where(*binding) + ")\n";
    // Nothing is unbound for i3, so the result is 0 only when the configuration has no such
    // binding.
    if (i3) {
        if (written.empty()) {
            *said += "i3: no key runs brisko --instant; nothing changed.\n";
            return 0;
        }
        *said += "i3: delete " + std::string(written.size() == 1 ? "this line" : "these lines")
            + ", then reload i3 (i3-msg reload):\n" + lines;
        *complaint += "brisko: i3: the binding stays until then\n";
        return 1;
    }
    // What we bound in this session, and what the configuration binds.
    std::vector<std::vector<std::string>> unbinds;
    TriggerKey recorded;
    // The recorded key comes first, as a binding made only for this session does not show in the
    // configuration.
    if (ReadRecord(session, &recorded))
        unbinds.push_back({ "--", "unbindsym", SwayKey(recorded) });
    bool unreachable = false;
    // A binding that gives the same arguments as an earlier one is skipped: if Mod4+F10 is both
    // recorded and configured without flags, it is unbound once. With --locked the arguments
    // differ, and both commands are sent.
    for (const ConfigBinding* binding : written) {
        std::vector<std::string> args;
        if (!UnbindArguments(*binding, &args))
            unreachable = true;
        else if (std::find(unbinds.begin(), unbinds.end(), args) == unbinds.end())
            unbinds.push_back(args);
    }
    std::string gone;
    for (const auto& args : unbinds) {
        std::string out;
        std::string why;
        // A refusal is not an error here, since the binding may be gone already; only keys that
        // sway did unbind are named in the message.
        if (Ipc(session, args, &out, &why) == 0)
            gone += (gone.empty() ? "" : ", ") + args.back();
    }
    // Dropped whatever sway answered, so a later setup does not try to replace this key.
    DropRecord();
    // The comma can decide between "runs" and "run" because key names that pass the strict reading
    // hold none themselves.
    if (!gone.empty())
        *said += "sway: " + gone + " no longer " + (gone.find(',') == std::string::npos ? "runs " : "run ")
            + "brisko --instant in this session.\n";
    if (!written.empty())
        *said += std::string("Delete ") + (written.size() == 1 ? "this line" : "these lines")
            + " from the configuration too, or sway binds it again when it starts"
            + (unreachable ? " (swaymsg reload then drops what is still bound)" : "") + ":\n" + lines;
    // Also said when a key was recorded but sway no longer had it bound.
    if (gone.empty() && written.empty())
        *said += "sway: no key runs brisko --instant in this session; nothing changed.\n";
    return 0;
}
