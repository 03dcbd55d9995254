#include "RuntimeDir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const int MAX_LINKS = 40;   // as many as the kernel follows in one path

void Tell(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

std::string Join(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Empty when path is a directory of ours that no one else can enter or
// list; otherwise what is wrong with it.
std::string Unprivate(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return path + " is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return path + " is not a directory";
    if (st.st_uid != getuid())
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 077) != 0)
        return path + " is open to other users";
    return std::string();
}

// Empty when a directory on the way to ours can be believed: owned by us or
// root and writable by no one else, who could move what lies in it aside
// and put their own in its place. A sticky directory open to all (/tmp)
// keeps what is in it, but anyone may take a name there first, so it is
// passed only on the way to a directory that is there already (stickyOk).
std::string Untrusted(const std::string& path, const struct stat& st, bool stickyOk)
{
    if (!S_ISDIR(st.st_mode))
        return path + " is not a directory";
    if (st.st_uid != getuid() && st.st_uid != 0)
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 022) != 0 && !(stickyOk && (st.st_mode & S_ISVTX)))
        return path + " is writable by other users";
    return std::string();
}

// Puts the names of path on the stack so that the first comes off first.
void PushNames(std::vector<std::string>& names, const std::string& path)
{
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin)
            names.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

// The absolute path as it is on disk, walked from / one name at a time with
// lstat, so that nothing is believed before the directory holding it is: a
// directory must pass Untrusted, a symbolic link be ours or root's, and its
// target is walked the same way. Empty, with *why, when a name fails. A
// missing last name sets *missing, when given, and the path it would have.
std::string Resolve(const std::string& path, bool stickyOk, bool* missing, std::string* why)
{
    struct stat st;
    if (lstat("/", &st) != 0) {
        *why = std::string("/: ") + std::strerror(errno);
        return std::string();
    }
    *why = Untrusted("/", st, stickyOk);
    if (!why->empty())
        return std::string();

    std::vector<std::string> names;
    PushNames(names, path);
    std::string done;   // checked so far, without links; empty for /
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            // done holds no links, so its parent is the one on disk.
            done.erase(done.empty() ? 0 : done.rfind('/'));
            continue;
        }
        const std::string next = done + "/" + name;
        if (lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT && names.empty() && missing) {
                *missing = true;
                return next;
            }
            *why = next + ": " + std::strerror(errno);
            return std::string();
        }
        if (S_ISLNK(st.st_mode)) {
            if (st.st_uid != getuid() && st.st_uid != 0) {
                *why = next + " is a symbolic link of another user (uid " + std::to_string(st.st_uid) + ")";
                return std::string();
            }
            char target[PATH_MAX];
            const ssize_t n = readlink(next.c_str(), target, sizeof target);
            const int fault = n < 0                                      ? errno
                              : n == 0                                   ? ENOENT
                              : n >= static_cast<ssize_t>(sizeof target) ? ENAMETOOLONG
                              : ++links > MAX_LINKS                      ? ELOOP
                                                                         : 0;
            if (fault) {
                *why = next + ": " + std::strerror(fault);
                return std::string();
            }
            if (target[0] == '/')
                done.clear();
            PushNames(names, std::string(target, static_cast<std::size_t>(n)));
            continue;
        }
        *why = Untrusted(next, st, stickyOk);
        if (!why->empty())
            return std::string();
        done = next;
    }
    return done.empty() ? "/" : done;
}

// $XDG_RUNTIME_DIR when it is a directory of ours, closed to others, that
// no one else can move away: it is used as it stands, never made or mended.
std::string SessionRuntimeDir()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (!xdg || xdg[0] != '/')
        return std::string();
    std::string path = xdg;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    std::string wrong;
    const std::string parent = Resolve(path.substr(0, slash), true, nullptr, &wrong);
    if (parent.empty() || !Unprivate(Join(parent, name)).empty())
        return std::string();
    return xdg;
}

// $HOME when it names a directory, else the password database's home: a
// HOME left pointing nowhere (HOME=/nonexistent) must not stop us.
std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    struct stat st;
    if (home && home[0] == '/' && stat(home, &st) == 0 && S_ISDIR(st.st_mode))
        return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : std::string();
}

// Makes path with mode 0700 unless it exists; the caller checks what is there.
bool MakeDir(const std::string& path, std::string* why)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    Tell(why, "cannot make " + path + ": " + std::strerror(errno));
    return false;
}

} // namespace

std::string BriskoRuntimeDir(std::string* why)
{
    const std::string session = SessionRuntimeDir();
    if (!session.empty())
        return session;

    std::string cache;
    const char* xdgCache = std::getenv("XDG_CACHE_HOME");
    if (xdgCache && xdgCache[0] == '/') {
        cache = xdgCache;
    } else {
        const std::string home = HomeDir();
        if (home.empty()) {
            Tell(why, "XDG_RUNTIME_DIR is not usable and there is no home directory");
            return std::string();
        }
        cache = home + "/.cache";
    }
    // Every directory down to ours is checked, not only the last: whoever
    // can write in one of them can put a directory of their own in our
    // directory's place while we run.
    bool missing = false;
    std::string wrong;
    cache = Resolve(cache, false, &missing, &wrong);
    if (missing) {
        if (!MakeDir(cache, why))
            return std::string();
        struct stat st;
        wrong = lstat(cache.c_str(), &st) != 0 ? cache + ": " + std::strerror(errno) : Untrusted(cache, st, false);
    }
    if (!wrong.empty()) {
        Tell(why, "no private run-time directory: " + wrong);
        return std::string();
    }
    const std::string dir = Join(cache, "brisko");
    if (!MakeDir(dir, why))
        return std::string();
    wrong = Unprivate(dir);
    // A directory of ours that only lost its mode is put right; anything
    // else (a link, a file, another owner) is refused.
    struct stat st;
    if (!wrong.empty() && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
        && chmod(dir.c_str(), 0700) == 0)
        wrong = Unprivate(dir);
    if (!wrong.empty()) {
        Tell(why, "no private run-time directory: " + wrong);
        return std::string();
    }
    return dir;
}

std::string BriskoSocketPath(std::string* why)
{
    const std::string dir = BriskoRuntimeDir(why);
    if (dir.empty())
        return dir;
    const std::string path = dir + "/brisko-trigger";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        Tell(why, "the socket path " + path + " is too long for a local socket");
        return std::string();
    }
    return path;
}
