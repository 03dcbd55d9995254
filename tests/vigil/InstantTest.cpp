// `brisko --instant` in a Wayland session without Qt: the clipboard read
// through a fake wl-paste first on PATH, and the exit status and message of
// the option, with a fake running copy on the channel; where an X display
// is reachable instead, the copy asked to read the clipboard itself.

#include "InstantHarness.h"
#include "VigilClient.h"
#include "VigilProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const int DEADLINE_MS = 1000;   // as brisko --instant gives wl-paste

// A scratch directory of this process's: the fake wl-paste's, an empty one
// for a PATH without wl-paste, and a private run-time directory for the
// channel. The Wayland display is only looked at, never reached; there is
// no X display unless a case makes one.
class Scratch {
public:
    Scratch()
    {
        char base[] = "/tmp/brisko-instant-XXXXXX";
        if (!mkdtemp(base))
            std::abort();
        m_base = base;
        for (const char* dir : { "/bin", "/empty", "/run" })
            mkdir((m_base + dir).c_str(), 0700);
        const char* path = std::getenv("PATH");
        m_systemPath = path ? path : "/usr/bin:/bin";
        setenv("XDG_RUNTIME_DIR", (m_base + "/run").c_str(), 1);
        setenv("WAYLAND_DISPLAY", "wayland-fake", 1);
        unsetenv("DISPLAY");
    }
    ~Scratch() { std::filesystem::remove_all(m_base); }

    // wl-paste on PATH as a shell script of these commands; none for null.
    void SetWlPaste(const char* commands) const
    {
        if (!commands) {
            setenv("PATH", (m_base + "/empty").c_str(), 1);
            return;
        }
        // Made whole beside it and renamed over it: a shell still reading
        // the last one keeps its own.
        const std::string script = m_base + "/bin/wl-paste";
        std::ofstream(script + ".new") << "#!/bin/sh\n" << commands << "\n";
        chmod((script + ".new").c_str(), 0755);
        std::rename((script + ".new").c_str(), script.c_str());
        setenv("PATH", (m_base + "/bin:" + m_systemPath).c_str(), 1);
    }

    std::string File(const char* name) const { return m_base + "/" + name; }

private:
    std::string m_base;
    std::string m_systemPath;
};

const Scratch& TheScratch()
{
    static const Scratch scratch;
    return scratch;
}


struct Case {
    const char* name;
    const char* wlPaste;        // the fake's shell commands; null: no wl-paste on PATH
    WaylandClipboard result;
    std::string text;           // what is read
    const char* why;            // in the read's reason; null: none given
    int status;                 // of brisko --instant
    const char* said;           // in brisko's message; null: it says nothing
    std::string request;        // what the running copy is asked; empty: nothing
};

const std::string s_longest(VIGIL_MAX_TEXT, '1');

const Case s_cases[] = {
    { "text", "printf '1+2'", WC_TEXT, "1+2", nullptr, 0, nullptr, TextRequest("1+2") },
    // A helper it forked holds its output and standard error open for 5 s.
    { "text, a child left holding the pipe", "printf '4*5'; sleep 5 & exit 0", WC_TEXT, "4*5", nullptr, 0, nullptr,
      TextRequest("4*5") },
    { "the longest text", "head -c 1048576 /dev/zero | tr '\\0' 1", WC_TEXT, s_longest, nullptr, 0, nullptr,
      TextRequest(s_longest) },
    { "nothing copied (1.x)", "echo 'Nothing is copied' >&2; exit 1", WC_NO_TEXT, "", nullptr, 0, "holds no text", "" },
    { "no selection (2.x)", "echo 'No selection' >&2; exit 1", WC_NO_TEXT, "", nullptr, 0, "holds no text", "" },
    { "no text type", "echo 'No suitable type of content copied' >&2; exit 1", WC_NO_TEXT, "", nullptr, 0,
      "holds no text", "" },
    { "no text after a warning", "printf 'warning: old compositor\\nNo selection\\n' >&2; exit 1", WC_NO_TEXT, "",
      nullptr, 0, "holds no text", "" },
    { "no compositor", "echo 'Failed to connect to a Wayland server' >&2; exit 1", WC_FAILED, "",
      "Failed to connect to a Wayland server", 1, "wl-paste: Failed to connect to a Wayland server", "" },
    { "two lines, one message",
      "printf 'error: XDG_RUNTIME_DIR is invalid\\nFailed to connect to a Wayland server\\n' >&2; exit 1", WC_FAILED,
      "", "XDG_RUNTIME_DIR is invalid; Failed to connect", 1, "XDG_RUNTIME_DIR is invalid; Failed to connect", "" },
    { "seat without a keyboard", "echo 'This seat has no keyboard' >&2; exit 1", WC_FAILED, "",
      "This seat has no keyboard", 1, "This seat has no keyboard", "" },
    { "no-text words in a longer message", "echo 'No selection: protocol error' >&2; exit 1", WC_FAILED, "",
      "No selection: protocol error", 1, "No selection: protocol error", "" },
    { "crash after part of a text", "printf '1+'; ulimit -c 0; kill -SEGV $$", WC_FAILED, "", "(signal 11)", 1, "(signal 11)", "" },
    { "silent failure", "exit 3", WC_FAILED, "", "exit status 3", 1, "exit status 3", "" },
    { "a flood on standard error", "head -c 100000 /dev/zero | tr '\\0' x >&2; exit 1", WC_FAILED, "", "xxx", 1, "xxx",
      "" },
    // Still writing, a byte every 0.5 s, at the deadline.
    { "trickle", "while printf 1; do sleep 0.5; done", WC_NO_ANSWER, "", nullptr, 1, "does not hand it over", "" },
    { "too long", "head -c 1048577 /dev/zero | tr '\\0' 1", WC_TOO_LONG, "", nullptr, 1, "longer than", "" },
    // The copy reads the X clipboard then.
    { "no wl-paste", nullptr, WC_UNAVAILABLE, "", nullptr, 0, "is missing", VIGIL_CLIPBOARD_LINE },
};

// A message of one line, and not a flood.
void ExpectOneShortLine(const std::string& message)
{
    EXPECT_LT(message.size(), 512u);
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

} // namespace

// The read ends when wl-paste exits, or at the deadline; a failure keeps
// wl-paste's own words, a clipboard without text is told apart from it.
TEST(WaylandClipboard, ReadEndsWithWlPasteAndKeepsItsReason)
{
    for (const Case& c : s_cases) {
        SCOPED_TRACE(c.name);
        TheScratch().SetWlPaste(c.wlPaste);
        std::string text("stale");
        std::string why("stale");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ReadWaylandClipboard(&text, &why, DEADLINE_MS), c.result);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(ms.count(), DEADLINE_MS + 2000);
        EXPECT_TRUE(text == c.text) << text.size() << " bytes: " << text.substr(0, 40);
        if (c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            ExpectOneShortLine(why);
        } else {
            EXPECT_EQ(why, "");
        }
    }
}

// 0 only when the copy took a request, or when the clipboard holds no text;
// otherwise 1 and one line saying why.
TEST(InstantOption, StatusSaysWhetherTheCopyTookTheRequest)
{
    for (const Case& c : s_cases) {
        SCOPED_TRACE(c.name);
        TheScratch().SetWlPaste(c.wlPaste);
        FakeCopy copy;
        ASSERT_TRUE(copy.Listening());
        std::string said;
        EXPECT_EQ(RunInstant(TheScratch().File("stderr"), &said), c.status);
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            ASSERT_TRUE(!said.empty() && said.back() == '\n') << said;
            ExpectOneShortLine(said.substr(0, said.size() - 1));
        } else {
            EXPECT_EQ(said, "");
        }
        const std::string request = copy.Stop();
        EXPECT_TRUE(request == c.request) << request.size() << " bytes: " << request.substr(0, 40);
    }
}

namespace {

// An X server's socket, in the abstract namespace as X servers make it,
// under a display number that no server here holds; or, closed, a number
// that nothing answers.
class FakeXDisplay {
public:
    explicit FakeXDisplay(bool bListening)
    {
        for (int number = 40000 + getpid() % 20000; m_fd < 0 && number < 70000; ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            path.copy(addr.sun_path + 1, path.size());
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (bind(fd, reinterpret_cast<const sockaddr*>(&addr),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0
                && access(path.c_str(), F_OK) != 0 && listen(fd, 4) == 0) {
                m_fd = fd;
                m_number = std::to_string(number);
            } else {
                close(fd);
            }
        }
        if (!bListening && m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~FakeXDisplay()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FakeXDisplay(const FakeXDisplay&) = delete;
    FakeXDisplay& operator=(const FakeXDisplay&) = delete;

    const std::string& Number() const { return m_number; }

private:
    int m_fd = -1;
    std::string m_number;
};

} // namespace

// A compositor without data-control keeps its XWayland's clipboard in step,
// and the running copy reads that without taking the focus as wl-paste
// does: with an X display on this machine that takes connections, the copy
// is asked to read the clipboard and wl-paste never runs; without one,
// wl-paste reads it, as before.
TEST(InstantOption, WithoutDataControlAReachableXDisplayIsReadByTheCopy)
{
    const FakeXDisplay server(true);
    const FakeXDisplay gone(false);
    ASSERT_FALSE(server.Number().empty());
    ASSERT_FALSE(gone.Number().empty());
    const std::string runs = TheScratch().File("wl-paste-runs");
    TheScratch().SetWlPaste(("echo run >>'" + runs + "'; printf '1+1'").c_str());
    const std::string pasted = TextRequest("1+1");
    struct WayCase {
        const char* name;
        const char* display;    // DISPLAY; null: unset
        std::string request;    // what the running copy is asked
    };
    const std::string n = server.Number();
    const std::string local = ":" + n;
    const std::string screen = ":" + n + ".0";
    const std::string unixHost = "unix:" + n;
    const std::string noServer = ":" + gone.Number();
    const std::string otherHost = "example.org:" + n;
    const std::string notANumber = ":" + n + "x";
    const WayCase cases[] = {
        { "no DISPLAY", nullptr, pasted },
        { "an empty DISPLAY", "", pasted },
        { "a local display", local.c_str(), VIGIL_CLIPBOARD_LINE },
        { "with a screen", screen.c_str(), VIGIL_CLIPBOARD_LINE },
        { "host unix", unixHost.c_str(), VIGIL_CLIPBOARD_LINE },
        { "no server on that number", noServer.c_str(), pasted },
        { "on another host", otherHost.c_str(), pasted },
        { "not a display number", notANumber.c_str(), pasted },
    };
    for (const WayCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        unlink(runs.c_str());
        FakeCopy copy;
        ASSERT_TRUE(copy.Listening());
        std::string said;
        EXPECT_EQ(RunInstant(TheScratch().File("stderr"), &said), 0);
        EXPECT_EQ(said, "");
        EXPECT_EQ(copy.Stop(), c.request);
        EXPECT_EQ(access(runs.c_str(), F_OK) == 0, c.request == pasted);
    }
    unsetenv("DISPLAY");
}
