#!/bin/bash
# The tray icon: a left click evaluates the clipboard into the editor and the
# answer field and leaves a hidden window hidden, the right click's menu shows
# the window through "表示(&V)", a double click shows it too.
# Usage: tray.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=60
. "$(dirname "$0")/session.sh"

start_brisko
b=$started
w=$(main_window "$b")
await docked "$b" || fail "the tray icon did not dock"
icon=$(tray_icon "$b") || fail "the tray icon is gone"
start_xterm

# Activates the xterm and waits for the unpinned window to hide.
hide_main() {
    focus_xterm
    await not viewable "$w" || fail "the unpinned window did not hide when the xterm was activated"
    sleep 0.5
}
hide_main

echo "== left click with 2*3 on the clipboard"
set_clipboard "2*3"
click_centre "$icon" 1
sleep 1
viewable "$w" && fail "a left click on the icon showed the hidden window"

echo "== the right click's menu: 表示(&V)"
sleep 0.5
known=$(xretry xdotool search --onlyvisible --pid "$b")
click_centre "$icon" 3
menu_up() { xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known" >/dev/null; }
await menu_up || fail "no menu window after a right click on the icon"
menu=$(xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known" | sed -n 1p)
screenshot "$menu" tray-menu
xdotool key v
await viewable "$w" || fail "表示(&V) did not show the window"
await not viewable "$menu" || fail "the menu stayed open"
sleep 0.5
click_editor "$w"
editor=$(copy_control)
[ "$editor" = "2*3" ] || fail "editor after the left click: '$editor', expected the clipboard's 2*3"
answer=$(read_answer)
[ "$answer" = "6" ] || fail "answer field after the left click: '$answer', expected 6"

echo "== double click shows the window"
hide_main
click_centre "$icon" 1 2
await viewable "$w" || fail "a double click on the icon did not show the window"
echo "all passed"
