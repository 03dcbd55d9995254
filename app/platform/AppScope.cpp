#include "AppScope.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool AllAlnum(const std::string& text, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Where the optional launcher part "<alnum>-" ends: the id's first
// character, or 0 where the name has none.
size_t AfterLauncher(const std::string& body)
{
    size_t i = 0;
    while (i < body.size() && std::isalnum(static_cast<unsigned char>(body[i])))
        ++i;
    return i > 0 && i < body.size() && body[i] == '-' ? i + 1 : 0;
}

// The id of a scope or slice, body being its name between "app-" and the
// suffix: everything up to the last '-', after which only letters and
// digits may follow. A launcher part is taken when that leaves an id.
std::string ScopeAppId(const std::string& body)
{
    const size_t dash = body.rfind('-');
    if (dash == std::string::npos || !AllAlnum(body, dash + 1, body.size()))
        return std::string();
    const size_t launcherEnd = AfterLauncher(body);
    const size_t start = launcherEnd > 0 && dash > launcherEnd ? launcherEnd : 0;
    return dash > start ? body.substr(start, dash - start) : std::string();
}

// The id of a service: the shortest start of the rest that leaves nothing,
// "@<alnum>" or "-autostart" after it.
std::string ServiceAppId(const std::string& body)
{
    for (const size_t start : { AfterLauncher(body), size_t(0) })
        for (size_t end = start + 1; end <= body.size(); ++end) {
            const std::string rest = body.substr(end);
            if (rest.empty() || rest == "-autostart" || (rest[0] == '@' && AllAlnum(rest, 1, rest.size())))
                return body.substr(start, end - start);
        }
    return std::string();
}

// systemd's \xNN escapes in unit names undone.
std::string Unescaped(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size()
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            plain += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

} // namespace

std::string UserUnitOf(const std::string& cgroup)
{
    // systemd's own hierarchy where cgroups v1 are mounted beside it, else
    // the unified one.
    std::string path;
    bool bNamed = false;
    size_t start = 0;
    while (start < cgroup.size() && !bNamed) {
        size_t end = cgroup.find('\n', start);
        if (end == std::string::npos)
            end = cgroup.size();
        const std::string line = cgroup.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        if (controllers == "name=systemd") {
            path = line.substr(second + 1);
            bNamed = true;
        } else if (controllers.empty() && line.compare(0, first, "0") == 0) {
            path = line.substr(second + 1);
        }
    }
    const std::vector<std::string> parts = PathParts(path);
    size_t i = 0;
    while (i < parts.size() && EndsWith(parts[i], ".slice"))
        ++i;
    if (i == parts.size() || !StartsWith(parts[i], "user@") || !EndsWith(parts[i], ".service"))
        return std::string();
    ++i;
    while (i < parts.size() && EndsWith(parts[i], ".slice"))
        ++i;
    return i < parts.size() ? parts[i] : std::string();
}

std::string AppIdOfUnit(const std::string& unit)
{
    if (!StartsWith(unit, "app-"))
        return std::string();
    for (const char* suffix : { ".scope", ".slice" })
        if (EndsWith(unit, suffix)) {
            const std::string id = ScopeAppId(unit.substr(4, unit.size() - 4 - 6));
            if (!id.empty())
                return Unescaped(id);
        }
    if (EndsWith(unit, ".service"))
        return Unescaped(ServiceAppId(unit.substr(4, unit.size() - 4 - 8)));
    return std::string();
}

std::string AppScopeName(const std::string& appId, long pid)
{
    // A '-' in the id would end it early for the reader above: systemd
    // writes it, and any other character a unit name cannot hold, as \xNN.
    static const char s_hex[] = "0123456789abcdef";
    std::string name = "app-";
    for (const char c : appId) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '.' || c == '_' || c == ':') {
            name += c;
        } else {
            name += "\\x";
            name += s_hex[u >> 4];
            name += s_hex[u & 15];
        }
    }
    return name + "-" + std::to_string(pid) + ".scope";
}
