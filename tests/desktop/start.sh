#!/bin/bash
# brisko on a real X session: one visible main window, a frameless dialog
# kept on top, the icon docked in the tray host, a statement typed and
# evaluated with Enter, the answer read back by keyboard and clipboard, and
# Escape ending the program.
# Usage: start.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=60
. "$(dirname "$0")/session.sh"

echo "== start: one window, the icon docked"
start_brisko
b=$started
w=$(main_window "$b")
await docked "$b" || fail "the tray icon did not dock in trayer: $(xwininfo -id "$tray" -tree)"
await has_focus "$w" || fail "the main window did not get the focus"

echo "== a dialog on top, without the window manager's frame, in the taskbar"
# Tiling window managers float a dialog at its own size.
[[ $(xprop -id "$w" _NET_WM_WINDOW_TYPE) == *_NET_WM_WINDOW_TYPE_DIALOG* ]] \
    || fail "not a dialog: $(xprop -id "$w" _NET_WM_WINDOW_TYPE)"
state=$(xprop -id "$w" _NET_WM_STATE)
[[ $state == *_NET_WM_STATE_ABOVE* && $state != *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "window state: $state"
[[ $(xprop -id "$w" _NET_FRAME_EXTENTS) == *" = 0, 0, 0, 0" ]] || fail "framed: $(xprop -id "$w" _NET_FRAME_EXTENTS)"

echo "== 7/2.0 and Enter"
xdotool type --delay 60 '7/2.0'
xdotool key Return
answer=$(read_answer)
[ "$answer" = "3.5" ] || fail "answer field: '$answer', expected 3.5"
screenshot "$w" main-window

echo "== Escape ends the program"
xdotool key Escape
await gone "$b" || fail "brisko still runs after Escape"
status=0
wait "$b" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
docked "$b" && fail "the tray icon outlived the program"
echo "all passed"
