#!/bin/bash
# The variable list with many variables, under Xvfb: defining, assigning
# again and clearing (see bench/VarListBench.cpp).
# Usage: bench/varlist.sh [BUILD_DIR] [N...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 10000 30000 100000
cmake --build "$build" --target brisko_varlist_bench -j4 >/dev/null
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work"' EXIT
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
unset WAYLAND_DISPLAY
for n in "$@"; do
    "$build/bench/brisko_varlist_bench" "$n"
done
