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
XSESSION_BARE=1 . "$root/bench/xsession.sh"
export QT_QPA_PLATFORM=xcb
for n in "$@"; do
    "$build/bench/brisko_varlist_bench" "$n"
done
