#!/bin/bash
# Pictures of the variable list, the value input dialog and the toolbar on a
# dark face under Xvfb with a window manager, for checking by eye:
# dialogs.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:-build}
out=${2:-shots}
display=:97
Xvfb $display -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
export XDG_RUNTIME_DIR=$(mktemp -d)
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/tests/screenshots/dialog_shots" "$out"
DISPLAY=$display QT_QPA_PLATFORM=xcb "$build/tests/screenshots/toolbar_shots" "$out"
ls -l "$out"
