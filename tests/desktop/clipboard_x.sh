#!/bin/bash
# The clipboard layer's tests on a real X server (Xvfb, no window manager
# needed), against xclip and owners that never answer or answer wrongly.
# Usage: clipboard_x.sh PATH/TO/clipboard_tests PATH/TO/fake_clipboard_owner
set -euo pipefail
tests=$1
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display") QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
export BRISKO_FAKE_CLIPBOARD_OWNER=$2
unset WAYLAND_DISPLAY
"$tests"
