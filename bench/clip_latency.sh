#!/bin/bash
# Clipboard input of large texts in the real main window under Xvfb: the
# command's time and the event loop's lateness afterwards (see
# bench/ClipLatency.cpp). Usage: bench/clip_latency.sh [BUILD_DIR | BINARY]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-"$root/build"}
if [ -d "$target" ]; then
    cmake --build "$target" --target brisko_clip_latency -j4 >/dev/null
    bin="$target/bench/brisko_clip_latency"
else
    bin=$target
fi
XSESSION_BARE=1 . "$root/bench/xsession.sh"
export QT_QPA_PLATFORM=xcb
for size in 9999 100000 1000000 3000000 10000000; do
    "$bin" "$size" 3
done
for size in 999000 10000000; do
    "$bin" "$size" 3 lines
done
