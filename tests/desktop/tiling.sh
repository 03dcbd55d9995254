#!/bin/bash
# brisko under a tiling window manager for X (i3, with no rule for it): the
# main window floats at the size it asks for, with no border or title bar of
# the window manager's, instead of being tiled across the screen.
# Usage: tiling.sh PATH/TO/brisko
# Needs Xvfb, i3, i3-msg, xdotool, xprop and python3.
TIME_LIMIT=60
BRISKO=$1
. "$(dirname "$0")/harness.sh"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# No bar, and a font, without which i3 starts its warning bar.
printf 'font pango:monospace 8\n' >"$work/i3.config"
i3 -c "$work/i3.config" >"$work/i3.log" 2>&1 &
pids+=($!)
await i3-msg -t get_version >/dev/null || fail "i3 did not start: $(tail -n 5 "$work/i3.log")"

echo "== the main window floats at its own size"
"$BRISKO" >"$work/brisko.out" 2>"$work/brisko.err" &
brisko_pid=$!
pids+=("$brisko_pid")
calculator() { xdotool search --all --onlyvisible --pid "$brisko_pid" --name '^Calculator$'; }
await calculator >/dev/null || fail "no Calculator window"
main=$(calculator | head -n1)
# The size the program asked for, which the window manager may override.
own_size=$(xprop -id "$main" WM_NORMAL_HINTS | sed -n 's/.*specified size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')
[ -n "$own_size" ] || fail "the window asked for no size: $(xprop -id "$main" WM_NORMAL_HINTS)"
placement() { i3-msg -t get_tree | python3 "$(dirname "${BASH_SOURCE[0]}")/tree_placement.py" "$1"; }
floats_at_own_size() { [ "$(placement "$main")" = "floating $own_size" ]; }
await floats_at_own_size || fail "i3 holds the window as '$(placement "$main")', not floating at $own_size"
echo "all passed"
