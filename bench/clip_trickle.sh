#!/bin/bash
# Clipboard requests while an X client trickles its answer without end,
# then once xclip owns the clipboard: each one's wait and outcome (see
# bench/ClipTrickle.cpp). Usage: bench/clip_trickle.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target brisko_clip_trickle fake_clipboard_owner -j4 >/dev/null
XSESSION_BARE=1 . "$root/bench/xsession.sh"
export QT_QPA_PLATFORM=xcb
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/brisko_clip_trickle" "$build/tests/desktop/fake_clipboard_owner"
