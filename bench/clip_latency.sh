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
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb; rm -rf "$work"' EXIT
for i in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
unset WAYLAND_DISPLAY
for size in 9999 100000 1000000 3000000 10000000; do
    "$bin" "$size" 3
done
for size in 999000 10000000; do
    "$bin" "$size" 3 lines
done
