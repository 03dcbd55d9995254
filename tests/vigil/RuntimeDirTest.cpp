// The run-time directory without a private XDG_RUNTIME_DIR: only where no
// other user can change any directory on the way from /, links followed;
// a refusal names the directory at fault and makes nothing; a HOME that
// names no directory gives way to the password database's home.

#include "RuntimeDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts an environment variable back as it was.
class EnvKeeper {
public:
    explicit EnvKeeper(const char* name) : m_name(name)
    {
        const char* value = std::getenv(name);
        m_bWasSet = value != nullptr;
        if (value)
            m_strValue = value;
    }
    ~EnvKeeper()
    {
        if (m_bWasSet)
            setenv(m_name, m_strValue.c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvKeeper(const EnvKeeper&) = delete;
    EnvKeeper& operator=(const EnvKeeper&) = delete;

private:
    const char* m_name;
    std::string m_strValue;
    bool m_bWasSet = false;
};

void SetEnv(const char* name, const std::string* value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Whether every directory from / down to path is root's or ours and
// writable by no one else, found by realpath and stat rather than the way
// the code under test walks.
bool SafeFromRoot(const std::string& path)
{
    std::string real = RealPath(path);
    if (real.empty())
        return false;
    for (;;) {
        struct stat st;
        if (stat(real.c_str(), &st) != 0 || (st.st_uid != 0 && st.st_uid != getuid()) || (st.st_mode & 022) != 0)
            return false;
        if (real == "/")
            return true;
        const std::size_t slash = real.rfind('/');
        real = slash == 0 ? "/" : real.substr(0, slash);
    }
}

// A directory made by mkdtemp for one case, gone with everything in it
// afterwards. It lies in the build tree: under /tmp no directory is good.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = std::string(BRISKO_SCRATCH_BASE) + "/rd-XXXXXX";
        if (mkdtemp(&pattern[0]))
            m_strPath = RealPath(pattern);
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!m_strPath.empty())
            std::filesystem::remove_all(m_strPath, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& Path() const { return m_strPath; }

    // text with every "@" replaced by the path.
    std::string Expand(const char* text) const
    {
        std::string out;
        for (const char* p = text; *p; ++p)
            out += *p == '@' ? m_strPath : std::string(1, *p);
        return out;
    }

private:
    std::string m_strPath;
};

void Dir(const std::string& path, mode_t mode)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;   // past the umask
}

void Link(const char* target, const std::string& path)
{
    ASSERT_EQ(symlink(target, path.c_str()), 0) << path << ": " << std::strerror(errno);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void ExpectPrivateDirectory(const std::string& path)
{
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Scratch directories are made by mode, never by owner: the tests may run as
// root, who owns them all the same.
struct DirCase {
    const char* name;
    void (*prepare)(const std::string& scratch);
    const char* home;      // "@" stands for the scratch directory; null unsets
    const char* cache;     // XDG_CACHE_HOME
    const char* runtime;   // XDG_RUNTIME_DIR
    const char* result;    // "" when refused
    const char* reason;    // part of the refusal
};

void RunDirCases(const DirCase* cases, std::size_t count)
{
    const EnvKeeper home("HOME"), cache("XDG_CACHE_HOME"), runtime("XDG_RUNTIME_DIR");
    for (std::size_t i = 0; i < count; ++i) {
        const DirCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const Scratch scratch;
        ASSERT_FALSE(scratch.Path().empty()) << BRISKO_SCRATCH_BASE << ": " << std::strerror(errno);
        c.prepare(scratch.Path());
        if (testing::Test::HasFatalFailure())
            return;
        const std::string homeValue = c.home ? scratch.Expand(c.home) : "";
        const std::string cacheValue = c.cache ? scratch.Expand(c.cache) : "";
        const std::string runtimeValue = c.runtime ? scratch.Expand(c.runtime) : "";
        SetEnv("HOME", c.home ? &homeValue : nullptr);
        SetEnv("XDG_CACHE_HOME", c.cache ? &cacheValue : nullptr);
        SetEnv("XDG_RUNTIME_DIR", c.runtime ? &runtimeValue : nullptr);
        const std::string cacheDir = cacheValue + "/brisko";
        const bool existedBefore = c.cache && Exists(cacheDir);

        std::string why;
        const std::string dir = BriskoRuntimeDir(&why);
        EXPECT_EQ(dir, scratch.Expand(c.result)) << why;
        if (!dir.empty()) {
            ExpectPrivateDirectory(dir);
        } else {
            EXPECT_NE(why.find(scratch.Expand(c.reason)), std::string::npos) << why;
            // What `brisko --instant` and the window's channel report.
            std::string socketWhy;
            EXPECT_EQ(BriskoSocketPath(&socketWhy), "");
            EXPECT_EQ(socketWhy, why);
        }
        if (c.cache && !existedBefore && Exists(cacheDir)) {
            EXPECT_EQ(RealPath(cacheDir), RealPath(dir)) << cacheDir << " was made but is not used";
            rmdir(cacheDir.c_str());   // a /tmp/brisko must not stay
        }
    }
}

} // namespace

TEST(RuntimeDir, CacheDirectoryOnlyWhereNoOtherUserCanChangeTheWay)
{
    if (!SafeFromRoot(BRISKO_SCRATCH_BASE))
        GTEST_SKIP() << BRISKO_SCRATCH_BASE << " lies where other users can write: no good directory can be made there";
    const DirCase cases[] = {
        { "a private cache directory", [](const std::string& s) { Dir(s + "/cache", 0700); },
          "@", "@/cache", nullptr, "@/cache/brisko", "" },
        { "~/.cache made when missing", [](const std::string&) {},
          "@", nullptr, nullptr, "@/.cache/brisko", "" },
        { "our directory that lost its mode is closed again",
          [](const std::string& s) { Dir(s + "/cache", 0700); Dir(s + "/cache/brisko", 0755); },
          "@", "@/cache", nullptr, "@/cache/brisko", "" },
        { "a link to a private directory is followed",
          [](const std::string& s) { Dir(s + "/cache", 0700); Link((s + "/cache").c_str(), s + "/link"); },
          "@", "@/link", nullptr, "@/cache/brisko", "" },
        { "under a directory anyone can write",
          [](const std::string& s) { Dir(s + "/open", 0777); Dir(s + "/open/cache", 0700); },
          "@", "@/open/cache", nullptr, "", "@/open is writable by other users" },
        { "under a directory its group can write",
          [](const std::string& s) { Dir(s + "/shared", 0770); Dir(s + "/shared/cache", 0700); },
          "@", "@/shared/cache", nullptr, "", "@/shared is writable by other users" },
        { "a link into a directory anyone can write",
          [](const std::string& s) {
              Dir(s + "/open", 0777);
              Dir(s + "/open/cache", 0700);
              Link("open/cache", s + "/link");
          },
          "@", "@/link", nullptr, "", "@/open is writable by other users" },
        { "/tmp itself", [](const std::string&) {},
          "@", "/tmp", nullptr, "", "/tmp is writable by other users" },
        { "a link to itself", [](const std::string& s) { Link("loop", s + "/loop"); },
          "@", "@/loop", nullptr, "", "@/loop: " },
        { "a private XDG_RUNTIME_DIR is used as set",
          [](const std::string& s) { Dir(s + "/run", 0700); },
          "@", "@/cache", "@/run", "@/run", "" },
        // Our directory in a sticky one cannot be moved away by others.
        { "XDG_RUNTIME_DIR in a sticky directory open to all",
          [](const std::string& s) { Dir(s + "/sticky", 01777); Dir(s + "/sticky/run", 0700); },
          "@", "@/cache", "@/sticky/run", "@/sticky/run", "" },
        { "XDG_RUNTIME_DIR in a directory anyone can write: the cache instead",
          [](const std::string& s) { Dir(s + "/open", 0777); Dir(s + "/open/run", 0700); },
          "@", "@/cache", "@/open/run", "@/cache/brisko", "" },
        { "XDG_RUNTIME_DIR its group can enter: the cache instead",
          [](const std::string& s) { Dir(s + "/run", 0770); },
          "@", "@/cache", "@/run", "@/cache/brisko", "" },
    };
    RunDirCases(cases, std::size(cases));
}

// Only root can give a directory or a link away.
TEST(RuntimeDir, AnotherUsersDirectoryOrLinkOnTheWayIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make another user's directory";
    if (!SafeFromRoot(BRISKO_SCRATCH_BASE))
        GTEST_SKIP() << BRISKO_SCRATCH_BASE << " lies where other users can write";
    const DirCase cases[] = {
        { "a directory on the way",
          [](const std::string& s) {
              Dir(s + "/theirs", 0755);
              Dir(s + "/theirs/cache", 0700);
              ASSERT_EQ(chown((s + "/theirs").c_str(), 65534, 65534), 0);
          },
          "@", "@/theirs/cache", nullptr, "", "@/theirs belongs to another user (uid 65534)" },
        { "a link on the way",
          [](const std::string& s) {
              Dir(s + "/cache", 0700);
              Link("cache", s + "/link");
              ASSERT_EQ(lchown((s + "/link").c_str(), 65534, 65534), 0);
          },
          "@", "@/link", nullptr, "", "@/link is a symbolic link of another user (uid 65534)" },
    };
    RunDirCases(cases, std::size(cases));
}

// A HOME that names no directory must not stop the start.
TEST(RuntimeDir, HomeThatIsNoDirectoryGivesWayToThePasswordDatabase)
{
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string home = pw->pw_dir;
    if (access(home.c_str(), W_OK) != 0 || !SafeFromRoot(home))
        GTEST_SKIP() << home << " cannot hold the run-time directory here";
    const EnvKeeper keepHome("HOME"), cache("XDG_CACHE_HOME"), runtime("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    const Scratch scratch;
    const std::string file = scratch.Path() + "/file";
    ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);

    // The user's own cache: whatever this test makes there goes again.
    const std::string made[] = { home + "/.cache/brisko", home + "/.cache" };
    bool existed[2];
    for (int i = 0; i < 2; ++i)
        existed[i] = Exists(made[i]);

    const char* const homes[] = { "/nonexistent", nullptr, "", file.c_str(), "relative/home" };
    for (const char* value : homes) {
        SCOPED_TRACE(value ? value : "(unset)");
        const std::string text = value ? value : "";
        SetEnv("HOME", value ? &text : nullptr);
        std::string why;
        const std::string dir = BriskoRuntimeDir(&why);
        // The home's cache, as it lies on disk: ~/.cache may be a link.
        EXPECT_FALSE(dir.empty()) << why;
        EXPECT_EQ(dir, RealPath(home + "/.cache/brisko"));
    }
    for (int i = 0; i < 2; ++i)
        if (!existed[i])
            rmdir(made[i].c_str());
}
