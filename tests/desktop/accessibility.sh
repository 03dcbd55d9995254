#!/bin/bash
# Brisko as a screen reader reads it, over AT-SPI: Japanese names and the
# right roles for the editor, the answer field, the buttons and the twelve
# toolbar buttons (push buttons, the three options toggles); pressing and
# toggling through AT-SPI runs the commands and leaves no button stuck; the
# caption's painted pin is a check box that a click and the AT-SPI actions
# toggle; the variable list, the value input dialog and their controls go
# by the dialogs' Japanese captions; F1 shows the help in a window of its
# own, read as a document in plain text; Ctrl+Shift+F the font dialog in
# Japanese.
# Usage: accessibility.sh PATH/TO/brisko [SCREENSHOT_DIR]
# Needs, beyond session.sh's tools: dbus-daemon, at-spi2-core and
# python3-pyatspi (Debian's /usr/bin/python3).
TIME_LIMIT=90
. "$(dirname "$0")/session.sh"

spi_launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$spi_launcher" ] || fail "no $spi_launcher (at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "no pyatspi for /usr/bin/python3 (python3-pyatspi)"

# A session bus of the test's own, for the accessibility bus. Nothing on it
# serves the StatusNotifierItem watcher, so the tray icon still goes the
# XEmbed way to trayer.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
await test -s "$work/bus" || fail "the session bus did not start: $(cat "$work/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
"$spi_launcher" --launch-immediately >"$work/spi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start_brisko
b=$started
w=$(main_window "$b")
await docked "$b" || fail "the tray icon did not dock beside a session bus"

# Reads part $1 of brisko's windows over AT-SPI (accessibility.py).
atspi() {
    /usr/bin/python3 "$(dirname "$0")/accessibility.py" "$b" "$1" >"$work/atspi.out" 2>"$work/atspi.err" ||
        fail "AT-SPI, $1: $(cat "$work/atspi.out" "$work/atspi.err")"
    cat "$work/atspi.out"
}

echo "== read and driven over AT-SPI"
atspi main

echo "== F9 with y undefined: the value input dialog, over AT-SPI"
xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
await has_focus "$w" || fail "the main window did not get the focus"
xdotool key F9
atspi input

echo "== F1: the help in a window of brisko's own, Esc closes it"
xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
await has_focus "$w" || fail "the main window did not get the focus"
xdotool key F1
await visible_named "$b" "Brisko ヘルプ" >/dev/null || fail "F1 showed no help window"
help=$(visible_named "$b" "Brisko ヘルプ" | sed -n 1p)
screenshot "$help" help-window
# The main window stays on top: the help must too, or it lies beneath.
[[ $(xprop -id "$help" _NET_WM_STATE) == *_NET_WM_STATE_ABOVE* ]] || fail "the help window is not kept on top"
await has_focus "$help" || fail "the help window did not take the focus"
atspi help
xdotool key Escape
await not viewable "$help" || fail "Esc left the help window open"
sleep 0.5
gone "$b" && fail "Esc in the help window ended brisko"
viewable "$w" || fail "the main window went with the help window"

echo "== Ctrl+Shift+F: the font dialog, in Japanese"
xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
await has_focus "$w" || fail "the main window did not get the focus back"
known=$(xretry xdotool search --onlyvisible --pid "$b")
xdotool key ctrl+shift+f
dialog_up() { xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known" >/dev/null; }
await dialog_up || fail "Ctrl+Shift+F opened no window"
dialog=$(xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known" | sed -n 1p)
title=$(xdotool getwindowname "$dialog")
screenshot "$dialog" font-dialog
[ "$title" != "Select Font" ] && LC_ALL=C grep -q $'[\x80-\xff]' <<<"$title" ||
    fail "the font dialog's title is '$title', not Qt's Japanese text"
xdotool key Escape
await not viewable "$dialog" || fail "Esc left the font dialog open"
echo "all passed"
