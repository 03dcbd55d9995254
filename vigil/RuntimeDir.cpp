#include "RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void Tell(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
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

// Makes path with mode 0700 unless it exists; the caller checks what is there.
bool MakeDir(const std::string& path, std::string* why)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    Tell(why, "cannot make " + path + ": " + std::strerror(errno));
    return false;
}

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : std::string();
}

} // namespace

std::string BriskoRuntimeDir(std::string* why)
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && Unprivate(xdg).empty())
        return xdg;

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
    if (!MakeDir(cache, why))
        return std::string();
    const std::string dir = cache + "/brisko";
    if (!MakeDir(dir, why))
        return std::string();
    std::string wrong = Unprivate(dir);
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
