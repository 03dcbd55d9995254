// The data-control reader against the compositor of the session it runs in:
// copies made with wl-copy and by a fake owner read back as they were
// copied, the deadline and the bound kept, and `brisko --instant` reading
// through it without a wl-paste process. data_control.sh starts sway
// headless and runs these with BRISKO_FAKE_WAYLAND_OWNER (fake_wayland_owner);
// without it, outside such a session, they are skipped.

#include "DataControl.h"
#include "InstantHarness.h"
#include "VigilProtocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const int DEADLINE_MS = 1000;   // as brisko --instant gives the read

// Files of this process's: stdin texts for wl-copy, the fake wl-paste and
// its record of runs, the captured standard error.
class Scratch {
public:
    Scratch()
    {
        char base[] = "/tmp/brisko-data-control-XXXXXX";
        if (!mkdtemp(base))
            std::abort();
        m_base = base;
        mkdir((m_base + "/bin").c_str(), 0700);
    }
    ~Scratch() { std::filesystem::remove_all(m_base); }

    std::string File(const std::string& name) const { return m_base + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
        return File(name);
    }

private:
    std::string m_base;
};

const Scratch& TheScratch()
{
    static const Scratch scratch;
    return scratch;
}

// Starts argv with standard input from the file input (or /dev/null) and
// output to /dev/null, or to *out's write end when out is given.
pid_t Spawn(const std::vector<std::string>& args, const std::string& input, const int* out = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// wl-copy ARGS < input; it returns once the compositor holds the copy and
// serves it from the background. False when it failed.
bool TryWlCopy(const std::vector<std::string>& args, const std::string& input)
{
    std::vector<std::string> argv { "wl-copy" };
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = Spawn(argv, input);
    return pid > 0 && Wait(pid) == 0;
}

void WlCopy(const std::vector<std::string>& args, const std::string& input)
{
    EXPECT_TRUE(TryWlCopy(args, input)) << "wl-copy failed";
}

// The fake owner of a copy, for as long as it lives.
class FakeOwner {
public:
    FakeOwner(const char* mode, const std::vector<std::string>& types)
    {
        const char* program = std::getenv("BRISKO_FAKE_WAYLAND_OWNER");
        int out[2];
        if (!program || pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> argv { program, mode };
        argv.insert(argv.end(), types.begin(), types.end());
        m_pid = Spawn(argv, std::string(), out);
        close(out[1]);
        // It says "ready" once the compositor holds its copy.
        std::string said;
        char buffer[64];
        pollfd p { out[0], POLLIN, 0 };
        while (said.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        m_bReady = said == "ready\n";
    }
    ~FakeOwner()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait(m_pid);
        }
    }
    FakeOwner(const FakeOwner&) = delete;
    FakeOwner& operator=(const FakeOwner&) = delete;

    bool Ready() const { return m_bReady; }

private:
    pid_t m_pid = -1;
    bool m_bReady = false;
};

// A compositor that takes the connection and never answers: a socket that
// listens in the run-time directory and is never accepted from.
class MuteCompositor {
public:
    MuteCompositor()
    {
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        m_path = std::string(dir ? dir : "/tmp") + "/" + Name();
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        m_path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        unlink(m_path.c_str());
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(m_fd, 4) != 0)
            std::abort();
    }
    ~MuteCompositor()
    {
        close(m_fd);
        unlink(m_path.c_str());
    }
    MuteCompositor(const MuteCompositor&) = delete;
    MuteCompositor& operator=(const MuteCompositor&) = delete;
    static const char* Name() { return "brisko-mute-compositor"; }

private:
    std::string m_path;
    int m_fd = -1;
};

// WAYLAND_DISPLAY set to name for the scope; null leaves it as it is.
class DisplayNamed {
public:
    explicit DisplayNamed(const char* name) : m_saved(std::getenv("WAYLAND_DISPLAY"))
    {
        if (name)
            setenv("WAYLAND_DISPLAY", name, 1);
    }
    ~DisplayNamed() { setenv("WAYLAND_DISPLAY", m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

const std::string s_longest(VIGIL_MAX_TEXT, '1');
const char s_png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

struct CopyCase {
    const char* name;
    std::vector<std::string> args;   // of wl-copy
    std::string input;               // its standard input; empty: none
    DataControlResult result;
    std::string text;
};

const CopyCase s_copies[] = {
    { "text", { "--", "1+2" }, "", DC_TEXT, "1+2" },
    { "Japanese text", { "--", "１＋２＊三 : 変数" }, "", DC_TEXT, "１＋２＊三 : 変数" },
    { "line ends kept", {}, "2*3\r\n", DC_TEXT, "2*3\r\n" },
    { "an empty text", { "--", "" }, "", DC_TEXT, "" },
    { "the longest text", {}, s_longest, DC_TEXT, s_longest },
    { "a byte too long", {}, s_longest + "1", DC_TOO_LONG, "" },
    { "an image", { "--type", "image/png" }, std::string(s_png, sizeof s_png - 1), DC_NO_TEXT, "" },
    { "cleared", { "--clear" }, "", DC_NO_TEXT, "" },
};

struct OwnerCase {
    const char* name;
    const char* mode;                 // of the fake owner
    std::vector<std::string> types;   // it offers
    DataControlResult result;
    std::string text;                 // from echo: the type asked for
};

const OwnerCase s_owners[] = {
    { "TEXT before STRING", "echo", { "STRING", "TEXT" }, DC_TEXT, "TEXT" },
    { "UTF8_STRING before text/plain", "echo", { "image/png", "STRING", "text/plain", "UTF8_STRING" }, DC_TEXT,
      "UTF8_STRING" },
    // Asked for as the owner spells it.
    { "charset=utf-8 first, in any case", "echo", { "text/plain", "Text/Plain;Charset=UTF-8" }, DC_TEXT,
      "Text/Plain;Charset=UTF-8" },
    { "no text type", "echo", { "text/html", "image/png", "text/uri-list" }, DC_NO_TEXT, "" },
    { "closed without a byte", "close", { "text/plain" }, DC_TEXT, "" },
    { "never writes", "stall", { "text/plain" }, DC_NO_ANSWER, "" },
    { "a byte every 200 ms", "trickle", { "text/plain" }, DC_NO_ANSWER, "" },
};

// The read, given up on within a second of the deadline.
DataControlResult Read(std::string* text, std::string* why)
{
    *text = "stale";
    *why = "stale";
    const auto start = std::chrono::steady_clock::now();
    const DataControlResult result = ReadDataControlClipboard(text, why, DEADLINE_MS, VIGIL_MAX_TEXT);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, DEADLINE_MS + 1000);
    return result;
}

void ExpectText(const std::string& text, const std::string& expected)
{
    EXPECT_TRUE(text == expected) << text.size() << " bytes: " << text.substr(0, 40);
}

class DataControlClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("BRISKO_FAKE_WAYLAND_OWNER") || !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "needs the Wayland session of data_control.sh";
    }
};
using InstantOverDataControl = DataControlClipboard;

} // namespace

TEST_F(DataControlClipboard, ReadsWhatWlCopyCopied)
{
    for (const CopyCase& c : s_copies) {
        SCOPED_TRACE(c.name);
        WlCopy(c.args, c.input.empty() ? std::string() : TheScratch().Write("input", c.input));
        std::string text;
        std::string why;
        EXPECT_EQ(Read(&text, &why), c.result);
        ExpectText(text, c.text);
        EXPECT_EQ(why, "");
    }
}

TEST_F(DataControlClipboard, PicksATextTypeAndKeepsTheDeadline)
{
    for (const OwnerCase& c : s_owners) {
        SCOPED_TRACE(c.name);
        FakeOwner owner(c.mode, c.types);
        ASSERT_TRUE(owner.Ready());
        std::string text;
        std::string why;
        EXPECT_EQ(Read(&text, &why), c.result);
        ExpectText(text, c.text);
        EXPECT_EQ(why, "");
    }
}

// The primary selection is a copy of its own, the clipboard untouched.
// kwin 5.27 keeps none that data-control reaches: there is none to read.
TEST_F(DataControlClipboard, ReadsThePrimarySelectionApart)
{
    WlCopy({ "--", "4*4" }, std::string());
    const bool primaryKept = TryWlCopy({ "--primary", "--", "5*5" }, std::string());
    for (bool primary : { true, false }) {
        SCOPED_TRACE(primary ? "primary" : "clipboard");
        std::string text;
        std::string why;
        const DataControlResult result = ReadDataControlClipboard(&text, &why, DEADLINE_MS, VIGIL_MAX_TEXT, primary);
        if (primary && !primaryKept) {
            EXPECT_TRUE(result == DC_NO_TEXT || result == DC_UNAVAILABLE) << result;
            continue;
        }
        EXPECT_EQ(result, DC_TEXT);
        ExpectText(text, primary ? "5*5" : "4*4");
    }
}

// Where it cannot ask, another way is to read; a compositor that takes the
// connection and never answers is a failure with a reason.
TEST_F(DataControlClipboard, TellsAMissingCompositorFromAMuteOne)
{
    {
        DisplayNamed none("brisko-no-compositor");
        std::string text;
        std::string why;
        EXPECT_EQ(Read(&text, &why), DC_UNAVAILABLE);
        ExpectText(text, "");
    }
    MuteCompositor mute;
    DisplayNamed named(MuteCompositor::Name());
    std::string text;
    std::string why;
    EXPECT_EQ(Read(&text, &why), DC_FAILED);
    EXPECT_NE(why.find("does not answer"), std::string::npos) << why;
}

struct InstantCase {
    const char* name;
    std::vector<std::string> copy;   // wl-copy's arguments
    std::string input;               // its standard input; empty: none
    const char* display;             // WAYLAND_DISPLAY; null: the session's
    int status;                      // of brisko --instant
    const char* said;                // in its message; null: none
    std::string request;             // what the running copy is asked; empty: nothing
    bool wlPaste;                    // whether it ran wl-paste
};

// The fake wl-paste's text, told apart from every copy's.
const char s_fakePasted[] = "1+1";

const InstantCase s_instants[] = {
    { "text", { "--", "6*7" }, "", nullptr, 0, nullptr, TextRequest("6*7"), false },
    { "no text", { "--type", "image/png" }, std::string(s_png, sizeof s_png - 1), nullptr, 0, "holds no text", "",
      false },
    { "too long", {}, s_longest + "1", nullptr, 1, "longer than", "", false },
    { "a compositor that does not answer", { "--", "8/2" }, "", MuteCompositor::Name(), 1, "does not answer", "",
      false },
    // The fallback, and so the proof that the fake would be seen.
    { "no compositor: wl-paste", { "--", "8/2" }, "", "brisko-no-compositor", 0, nullptr,
      TextRequest(s_fakePasted), true },
};

// With data-control there, the clipboard comes without a process; the
// messages and statuses are those of the wl-paste read.
TEST_F(InstantOverDataControl, ReadsTheClipboardWithoutWlPaste)
{
    const std::string record = TheScratch().File("wl-paste-runs");
    const std::string script = TheScratch().File("bin/wl-paste");
    std::ofstream(script) << "#!/bin/sh\necho run >>'" << record << "'\nprintf '" << s_fakePasted << "'\n";
    chmod(script.c_str(), 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (TheScratch().File("bin") + ":" + path).c_str(), 1);
    MuteCompositor mute;
    for (const InstantCase& c : s_instants) {
        SCOPED_TRACE(c.name);
        WlCopy(c.copy, c.input.empty() ? std::string() : TheScratch().Write("input", c.input));
        unlink(record.c_str());
        DisplayNamed named(c.display);
        FakeCopy copy;
        ASSERT_TRUE(copy.Listening());
        std::string said;
        EXPECT_EQ(RunInstant(TheScratch().File("stderr"), &said), c.status);
        if (c.said)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
        const std::string request = copy.Stop();
        EXPECT_TRUE(request == c.request) << request.size() << " bytes: " << request.substr(0, 40);
        EXPECT_EQ(access(record.c_str(), F_OK) == 0, c.wlPaste);
    }
    setenv("PATH", path.c_str(), 1);
}
