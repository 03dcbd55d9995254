# Sourced by start and test: installs the Debian packages that are missing.
# Usage: brisko_install_deps PACKAGE...

brisko_install_deps() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building Brisko needs.
# qt6-translations-l10n: Qt's own texts (font dialog, context menus) in Japanese.
# libwayland-dev, libwayland-bin (wayland-scanner): the Wayland clipboard read directly.
BRISKO_BUILD_DEPS=(cmake make g++ pkg-config qt6-base-dev qt6-svg-dev libxcb1-dev libfontconfig-dev libgtest-dev
                   libgmock-dev libbenchmark-dev libxcb-xtest0-dev libwayland-dev libwayland-bin fonts-noto-cjk
                   qt6-translations-l10n)
# What the tests need beyond that: the sanitizer and fuzzing runtimes,
# /usr/bin/time for the peak memory of a large input, and gsettings with
# GNOME's shortcut schemas for the shortcut set-up.
BRISKO_TEST_DEPS=(clang-14 libclang-rt-14-dev python3 time libglib2.0-bin gnome-settings-daemon-common)
# What the desktop tests need: an X server, a window manager and X clients to drive;
# a session bus, the accessibility bus and its Python client to read the
# widgets as a screen reader does; a tiling window manager (i3).
BRISKO_DESKTOP_TEST_DEPS=(xvfb openbox xdotool x11-utils x11-xserver-utils xterm trayer xclip imagemagick
                          dbus-daemon at-spi2-core python3-pyatspi i3-wm)
# What the Wayland desktop test needs: a compositor with XWayland and a tray
# host (sway, swaybar), a native client to hold the focus, the Wayland
# clipboard and key tools, and a session bus.
BRISKO_WAYLAND_TEST_DEPS=(sway xwayland foot wl-clipboard wtype dbus-x11 python3)
# What the same test on kwin and mutter needs beyond that: the compositors,
# and GTK through Python's GLib binding for a native window that tells its
# own focus (the binding also gives mutter's seat its remote keyboard).
BRISKO_COMPOSITOR_TEST_DEPS=(kwin-wayland mutter python3-gi gir1.2-gtk-3.0)
# What building and checking the Debian package needs: dpkg-buildflags and
# dpkg-shlibdeps for its flags and dependencies, desktop-file-validate for the
# launcher entry, lintian for the package.
BRISKO_PACKAGE_DEPS=(dpkg-dev desktop-file-utils lintian)
