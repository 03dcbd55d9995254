#!/bin/bash
# Ctrl+V of a large text of another program's (xclip owns the clipboard) in
# the real main window under Xvfb, then Ctrl+Z: the event loop's lateness
# meanwhile (see bench/PasteLatency.cpp). Usage:
#   bench/paste_latency.sh [BUILD_DIR | BINARY]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-"$root/build"}
if [ -d "$target" ]; then
    cmake --build "$target" --target brisko_paste_latency -j4 >/dev/null
    bin="$target/bench/brisko_paste_latency"
else
    bin=$target
fi
XSESSION_BARE=1 . "$root/bench/xsession.sh"
export QT_QPA_PLATFORM=xcb

# $1 bytes of "1+1+...+1", on one line or with "lines" in lines of 78 bytes.
text() {
    python3 - "$@" <<'PY'
import sys
size, lines = int(sys.argv[1]), len(sys.argv) > 2
out, n, line = ["1"], 1, 1
while True:
    piece = "\n+1" if lines and line >= 77 else "+1"
    if n + len(piece) > size:
        break
    out.append(piece)
    n += len(piece)
    line = 2 if piece[0] == "\n" else line + 2
sys.stdout.write("".join(out))
PY
}

owns() { timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx UTF8_STRING; }

run() {
    text "$@" >"$work/text"
    xclip -quiet -selection clipboard -i "$work/text" >/dev/null 2>&1 &
    local owner=$!
    helpers+=("$owner")
    for _ in $(seq 100); do
        owns && break
        sleep 0.05
    done
    echo "$(stat -c %s "$work/text") bytes${2:+ in lines of 78 bytes}, owned by xclip; load $(cut -d' ' -f1 /proc/loadavg)"
    "$bin" 3
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
}

# The editor holds "10/4" with the caret at its end: 9995 bytes make a
# line of 9999, 1 short of the longest it takes; 999000 bytes in short
# lines come near the most it holds.
run 10000000
run 2000000
run 9995
run 999000 lines
