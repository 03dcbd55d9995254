#!/bin/bash
# Builds the Debian package of Brisko from a Release build for /usr with
# Debian's hardening flags (fortify, stack protector, relro and bindnow, PIE)
# and prints the path of the .deb.
# Usage: packaging/build-deb.sh [BUILD_DIR]     (BUILD_DIR: build-pkg)
# Needs dpkg-dev: dpkg-buildflags for the flags, dpkg-shlibdeps for the
# library dependencies.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-pkg}")
cd "$root"   # dpkg-buildflags maps this directory out of the debugging paths

# CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS, where _FORTIFY_SOURCE is.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
export CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)"
export LDFLAGS="$(flags LDFLAGS)"
# Flags of an earlier configure stay in the cache: start it afresh.
rm -f "$build/CMakeCache.txt"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRISKO_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DBRISKO_BENCH=OFF >/dev/null
cmake --build "$build" -j"${BRISKO_JOBS:-$(nproc)}" >&2
rm -f "$build"/brisko_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$build"/brisko_*.deb
