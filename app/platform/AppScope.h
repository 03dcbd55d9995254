#pragma once

#include <string>

// How a desktop portal knows which program calls it. A program it starts
// itself it knows from its sandbox; any other by the application id it
// registers (newer portals), or else by the systemd unit it runs in, whose
// name carries the id: app-<id>-<random>.scope, as desktops start programs
// from their launcher entries. The id names the launcher entry, <id>.desktop.
// No Qt: these are plain rules on text, tested as such.

// An application id as GLib and D-Bus spell one: 1 to 255 characters, two
// or more elements joined by '.', each of ASCII letters, digits, '_' and
// '-', and none starting with a digit.
constexpr bool IsValidAppId(const char* id)
{
    int length = 0;
    int elements = 1;
    bool bElementStart = true;
    for (const char* p = id; *p; ++p, ++length) {
        const char c = *p;
        if (c == '.') {
            if (bElementStart)
                return false;
            bElementStart = true;
            ++elements;
            continue;
        }
        const bool bWordChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
        const bool bDigit = c >= '0' && c <= '9';
        if (!bWordChar && !(bDigit && !bElementStart))
            return false;
        bElementStart = false;
    }
    return length <= 255 && elements >= 2 && !bElementStart;
}

// The systemd user unit that a process runs in, from the text of its
// /proc/PID/cgroup, as systemd itself names it (sd_pid_get_user_unit):
// the first unit below the user's manager that is not a slice. Empty for a
// process outside the user's manager, such as one of a login session.
std::string UserUnitOf(const std::string& cgroup);

// The application id a portal reads from the name of the unit a program
// runs in, unescaped; empty where the name gives none. Launchers name
// scopes app[-<launcher>]-<id>-<random>.scope and services
// app[-<launcher>]-<id>[@<random>].service.
std::string AppIdOfUnit(const std::string& unit);

// The scope process pid moves into so that a portal reads appId from it.
std::string AppScopeName(const std::string& appId, long pid);
