#!/bin/bash
# Checks a built Brisko package: lintian with no error and no warning, then
# that it installs, runs and goes again, without touching a Brisko the user
# has. Where brisko is installed (as a package, or its files in /usr by
# `cmake --install`), the package is unpacked into a throwaway root, its
# programs run from there, and apt only simulates the install to check that
# its dependencies resolve. Otherwise (a clean machine, CI) it is installed
# for real, its programs run from /usr, and it is removed again.
# Usage: packaging/check-deb.sh DEB
# Needs lintian, desktop-file-utils and apt (through sudo when not root).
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

# brisko-eval answers, brisko tells its version, the launcher entry is valid.
run_checks() {
    local prefix=$1 ok=1 sum
    desktop-file-validate "$prefix/usr/share/applications/brisko.desktop" || ok=0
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
