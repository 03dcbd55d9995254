#!/bin/bash
# One copy per user: a second start shows the message box and exits 1 while
# the first runs on; after the first is killed with SIGKILL its lock is free
# and a new start works.
# Usage: single_instance.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=60
. "$(dirname "$0")/session.sh"

start_brisko
first=$started
main_window "$first" >/dev/null
await docked "$first" || fail "the first copy's icon did not dock"

echo "== a second start: the message box"
start_brisko
second=$started
await visible_named "$second" Brisko >/dev/null || fail "no message box 'Brisko' from the second start"
box=$(visible_named "$second" Brisko | sed -n 1p)
visible_named "$second" Calculator >/dev/null && fail "the second start mapped a main window"
screenshot "$box" second-start
# Its text is drawn by Qt, out of reach of X tools: the screenshot shows it.
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
await has_focus "$box" || fail "the message box has not the focus"
xdotool key Return
await gone "$second" || fail "the second copy still runs after OK"
status=0
wait "$second" || status=$?
[ "$status" -eq 1 ] || fail "the second copy exited with $status, expected 1"
gone "$first" && fail "the first copy ended"
docked "$first" || fail "the first copy's icon is gone"

echo "== after kill -9 of the first, a new start works"
kill -9 "$first"
await gone "$first" || fail "the first copy survived SIGKILL"
start_brisko
third=$started
main_window "$third" >/dev/null
visible_named "$third" Brisko >/dev/null && fail "the new start still found the program running"
gone "$third" && fail "the new start ended"
echo "all passed"
