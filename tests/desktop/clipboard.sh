#!/bin/bash
# Clipboard reads never freeze the window: with an owner that never answers,
# F10 pressed five times and tray clicks leave the window responsive (typing
# and evaluating in the editor goes on at once), nothing shows, and a real
# owner afterwards is read again. A large text comes over whole. Clipboard
# input is one undoable edit of the editor.
# Usage: clipboard.sh PATH/TO/brisko SCREENSHOT_DIR PATH/TO/dead_clipboard_owner
TIME_LIMIT=120
. "$(dirname "$0")/session.sh"
dead_owner=$3

start_brisko
b=$started
w=$(main_window "$b")
grep -q "cannot be grabbed" "$work/brisko-1.err" && fail "F10: $(cat "$work/brisko-1.err")"
await docked "$b" || fail "the tray icon did not dock"
icon=$(tray_icon "$b") || fail "the tray icon is gone"

# Takes the clipboard with an owner that never answers.
dead_clipboard() {
    "$dead_owner" >"$work/dead.out" 2>"$work/dead.err" &
    pids+=($!)
    await grep -qx owner "$work/dead.out" || fail "the dead owner did not take the clipboard: $(cat "$work/dead.err")"
    rm -f "$work/dead.out"
}

# Types $1 into the emptied editor, evaluates it with Enter and prints the
# answer field, read by copying it; the whole takes seconds if the window
# is frozen.
evaluate_typed() {
    click_editor "$w"
    xdotool key --delay 60 ctrl+a BackSpace
    xdotool type --delay 60 "$1"
    xdotool key Return
    read_answer
}

visible_windows() { xretry xdotool search --onlyvisible --pid "$b" | sort; }

# The time in milliseconds.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

echo "== typing and evaluating with a live owner, for comparison"
set_clipboard "9-9"
start=$(now_ms)
answer=$(evaluate_typed "5*5")
baseline=$(($(now_ms) - start))
[ "$answer" = "25" ] || fail "typed 5*5, answer '$answer'"
echo "typing and evaluating: $baseline ms"

# Types and evaluates $1 right after the triggers, expects $2, and checks it
# took no longer than with the live owner, give or take a second.
expect_responsive() {
    local answer elapsed
    start=$(now_ms)
    answer=$(evaluate_typed "$1")
    elapsed=$(($(now_ms) - start))
    [ "$answer" = "$2" ] || fail "typed $1 after the triggers, answer '$answer'"
    echo "typing and evaluating after the triggers: $elapsed ms"
    [ "$elapsed" -lt $((baseline + 1000)) ] || fail "the window was held up: $elapsed ms against $baseline ms"
}

echo "== F10 five times with an owner that never answers"
dead_clipboard
click_editor "$w"
known=$(visible_windows)
for i in 1 2 3 4 5; do
    xdotool key F10
    sleep 0.2
done
expect_responsive "6*7" 42
[ "$(visible_windows)" = "$known" ] || fail "a window showed for a clipboard without an answer"

echo "== a real owner again: F10 reads it"
set_clipboard "2*5"
pointer 500 400
xdotool key F10
await visible_named "$b" "2*5: 10" >/dev/null || fail "no popup '2*5: 10' after the dead owner"
xdotool mousemove_relative 7 5
sleep 0.3
xdotool mousemove_relative 7 5

echo "== tray clicks with an owner that never answers"
answer=$(evaluate_typed "1+1")
[ "$answer" = "2" ] || fail "typed 1+1, answer '$answer'"
dead_clipboard
click_centre "$icon" 1
sleep 0.6
click_centre "$icon" 1
expect_responsive "8-5" 3

echo "== a real owner again: the tray click reads it, Ctrl+Z brings the text back"
click_editor "$w"
xdotool key --delay 60 ctrl+a BackSpace
xdotool type --delay 60 "10/4"
set_clipboard "3+4"
sleep 0.6
click_centre "$icon" 1
click_editor "$w"
editor=$(copy_control)
[ "$editor" = "3+4" ] || fail "editor after the tray click: '$editor'"
answer=$(read_answer)
[ "$answer" = "7" ] || fail "answer after the tray click: '$answer'"
click_editor "$w"
xdotool key ctrl+z
editor=$(copy_control)
[ "$editor" = "10/4" ] || fail "Ctrl+Z after clipboard input gave '$editor', expected the typed 10/4"

echo "== a large text from another program comes over whole (in INCR chunks)"
big=$(python3 -c 'print("+".join(["1"] * 1500000), end="")')
set_clipboard "$big"
click_centre "$icon" 1
sleep 1
answer=$(read_answer)
[ "$answer" = "1500000" ] || fail "answer for 1500000 ones: '$answer'"
echo "all passed"
