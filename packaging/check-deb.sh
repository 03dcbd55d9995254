#!/bin/bash
# Checks a built Brisko package: lintian with no error and no warning, then
# that it installs, runs and goes again, without touching a Brisko the user
# has. Where brisko is installed (as a package, or its files in /usr by
# `cmake --install`), the package is unpacked into a throwaway root, its
# programs run from there, and apt only simulates the install to check that
# its dependencies resolve. Otherwise (a clean machine, CI) it is installed
# for real, its programs run from /usr, and it is removed again.
# Usage: packaging/check-deb.sh DEB
# Needs lintian, desktop-file-utils and apt (through sudo when not root);
# dbus-daemon and gdbus (libglib2.0-bin) to call brisko-search.
set -euo pipefail
deb=$(realpath "${1:?usage: check-deb.sh DEB}")

echo "lintian -E --pedantic -I $(basename "$deb"):"
# Overrides, each with its reason, are in packaging/lintian-overrides.
lintian -E --pedantic -I --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi

installed_copy() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}' brisko 2>/dev/null || true)
    if [ -n "$status" ] && [ "$status" != not-installed ]; then
        echo "the package brisko ($status)"
        return 0
    fi
    local file
    while read -r file; do
        if [ -e "$file" ] || [ -L "$file" ]; then
            echo "$file, not from a package"
            return 0
        fi
    done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
    return 1
}

# The launchers' service, started by D-Bus from the package's activation
# file on a bus of its own, answers one query at the name and path that
# GNOME's search provider file gives. From a throwaway root the file's
# program is looked for in that root.
search_answers() {
    local prefix=$1 dir ini name path answer
    if ! command -v dbus-daemon >/dev/null || ! command -v gdbus >/dev/null; then
        echo "no dbus-daemon or gdbus (dbus-daemon, libglib2.0-bin): brisko-search not called" >&2
        return 0
    fi
    dir=$(mktemp -d)
    mkdir "$dir/services"
    # The package's own, not another's installed beside it.
    ini=$prefix$(dpkg-deb -c "$deb" | awk '$6 ~ /search-providers\/.*\.ini$/ { sub(/^\./, "", $6); print $6 }')
    name=$(sed -n 's/^BusName=//p' "$ini")
    path=$(sed -n 's/^ObjectPath=//p' "$ini")
    sed "s|^Exec=|Exec=$prefix|" "$prefix/usr/share/dbus-1/services/$name.service" >"$dir/services/$name.service"
    cat >"$dir/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$dir</listen><servicedir>$dir/services</servicedir>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
    dbus-daemon --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=1 >"$dir/bus"
    answer=$(DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus") XDG_RUNTIME_DIR=$dir timeout 10 \
             gdbus call --session --dest "$name" --object-path "$path" --method org.kde.krunner1.Match "'1+2'" 2>&1) || true
    # The service ends with its bus.
    kill "$(sed -n 2p "$dir/bus")"
    rm -rf "$dir"
    if [[ $answer != *"'1+2: 3'"* ]]; then
        echo "brisko-search, asked 1+2 at $name $path, answered: $answer" >&2
        return 1
    fi
    echo "brisko-search answers at $name $path: 1+2: 3"
}

# brisko-eval answers, brisko tells its version, the launcher entry (by the
# name GNOME's search provider file gives it) and KRunner's plugin entry are
# valid, the launchers' service answers.
run_checks() {
    local prefix=$1 ok=1 sum desktop_id
    desktop_id=$(sed -n 's/^DesktopId=//p' \
        "$prefix"$(dpkg-deb -c "$deb" | awk '$6 ~ /search-providers\/.*\.ini$/ { sub(/^\./, "", $6); print $6 }'))
    desktop-file-validate "$prefix/usr/share/applications/$desktop_id" || ok=0
    desktop-file-validate "$prefix"$(dpkg-deb -c "$deb" | awk '$6 ~ /dbusplugins\/.*\.desktop$/ { sub(/^\./, "", $6); print $6 }') ||
        ok=0
    search_answers "$prefix" || ok=0
    sum=$("$prefix/usr/bin/brisko-eval" 1+2) || ok=0
    if [ "$sum" != 3 ]; then
        echo "$prefix/usr/bin/brisko-eval 1+2 printed '$sum', not 3" >&2
        ok=0
    fi
    "$prefix/usr/bin/brisko" --version || ok=0
    [ "$ok" -eq 1 ]
}

if found=$(installed_copy); then
    echo "Brisko is installed here ($found): checking the package in a throwaway root and"
    echo "simulating its install, so that the installed copy stays as it is."
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
    run_checks "$root"
    # Simulated, as the user would install it: are its dependencies there to have?
    apt-get install --simulate -q "$deb" >"$root/simulate" 2>&1 || {
        cat "$root/simulate" >&2
        echo "apt cannot install $deb: its dependencies do not resolve" >&2
        exit 1
    }
    echo "apt-get install --simulate: the dependencies resolve"
    exit 0
fi

echo "Brisko is not installed here: installing the package, running it from /usr, removing it."
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
ok=1
run_checks "" || ok=0
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq brisko >/dev/null
if [ -e /usr/bin/brisko ] || [ -e /usr/bin/brisko-eval ]; then
    echo "the package left its programs behind in /usr/bin" >&2
    ok=0
fi
[ "$ok" -eq 1 ]
