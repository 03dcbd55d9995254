// How the desktop's portal tells which program calls it: the unit a
// process runs in, read from its cgroup as systemd names it, the id the
// portal reads from that name, the scope name that reads back as our id,
// and which ids GLib and D-Bus take.

#include "AppScope.h"

#include <gtest/gtest.h>

#include <string>

TEST(AppScope, CgroupGivesTheUserUnitAndItsNameTheAppId)
{
    const std::string user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    struct Case { std::string cgroup; const char* unit; const char* appId; };
    const Case cases[] = {
        // Started from the launcher entry, by GNOME (which names itself) and by KDE.
        { user + "app-gnome-org.brisko.Brisko-4711.scope\n", "app-gnome-org.brisko.Brisko-4711.scope",
          "org.brisko.Brisko" },
        { user + "app-org.brisko.Brisko-a1b2c3.scope\n", "app-org.brisko.Brisko-a1b2c3.scope", "org.brisko.Brisko" },
        // From ~/.config/autostart, by the entry's file name.
        { user + "app-org.brisko.Brisko@autostart.service\n", "app-org.brisko.Brisko@autostart.service",
          "org.brisko.Brisko" },
        { user + "app-brisko@autostart.service\n", "app-brisko@autostart.service", "brisko" },
        { user + "app-gnome-brisko-autostart.service\n", "app-gnome-brisko-autostart.service", "brisko" },
        // The one '-' ends the id, so there is no launcher part.
        { user + "app-brisko-1234.scope\n", "app-brisko-1234.scope", "brisko" },
        // From a terminal: its scope, and the terminal's id.
        { user + "app-org.kde.konsole-1234.scope\n", "app-org.kde.konsole-1234.scope", "org.kde.konsole" },
        { user + "app-org.gnome.Terminal.slice/vte-spawn-0b2c.scope\n", "vte-spawn-0b2c.scope", "" },
        { user + "app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify-2437.scope\n",
          "app-gnome-org.gnome.Evolution\\x2dalarm\\x2dnotify-2437.scope", "org.gnome.Evolution-alarm-notify" },
        // cgroups v1 beside systemd's own hierarchy: that one counts.
        { "4:memory:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/app.slice/"
          "app-org.brisko.Brisko-9.scope\n0::/\n",
          "app-org.brisko.Brisko-9.scope", "org.brisko.Brisko" },
        // Outside the user's manager: a login session, a container's root.
        { "0::/user.slice/user-1000.slice/session-2.scope\n", "", "" },
        { "0::/\n", "", "" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cgroup);
        const std::string unit = UserUnitOf(c.cgroup);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(AppIdOfUnit(unit), c.appId);
    }
}

TEST(AppScope, OwnScopeReadsBackAsTheAppId)
{
    for (const char* appId : { "org.brisko.Brisko", "org.example.Two-Words" }) {
        SCOPED_TRACE(appId);
        const std::string scope = AppScopeName(appId, 4711);
        EXPECT_EQ(AppIdOfUnit(scope), appId);
    }
    EXPECT_EQ(AppScopeName("org.brisko.Brisko", 4711), "app-org.brisko.Brisko-4711.scope");
}

TEST(AppScope, ValidAppIdsAreDBusNamesOfTwoOrMoreElements)
{
    struct Case { std::string id; bool valid; };
    const Case cases[] = {
        { "org.brisko.Brisko", true },
        { "org._7_zip.Archiver", true },
        { "org.foo-bar.Baz", true },
        { "org.x2", true },
        { "brisko", false },       // one element
        { "", false },
        { ".org.brisko", false },
        { "org.brisko.", false },
        { "org..brisko", false },
        { "org.2brisko", false },  // an element starting with a digit
        { "org.brisko!", false },
        { ":1.42", false },        // a connection's unique name
        { "org." + std::string(251, 'b'), true },
        { "org." + std::string(252, 'b'), false },   // 256 characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsValidAppId(c.id.c_str()), c.valid);
    }
}
