#!/bin/bash
# Clipboard reads never freeze the window: with an owner that never answers,
# F10 pressed five times and tray clicks leave the window responsive (its
# event loop answers at once, typing and evaluating in the editor goes on),
# nothing shows, and a real owner afterwards is read again. A large text
# comes over whole. Clipboard input is one undoable edit of the editor. An
# owner that trickles its text without end holds up no trigger: F10, a tray
# click or brisko --instant during it, the next F10 or brisko --instant with
# a real owner shows its popup.
# Usage: clipboard.sh PATH/TO/brisko SCREENSHOT_DIR PATH/TO/fake_clipboard_owner PATH/TO/x_probe
TIME_LIMIT=120
. "$(dirname "$0")/session.sh"
dead_owner=$3
probe=$4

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

# The read takes its time under load, and copying a control would take the
# clipboard from the owner while it is still being read: the controls are
# read through the primary selection instead, until they hold the text.
selected() {
    xdotool key ctrl+a
    timeout 2 xclip -o -selection primary
}
editor_is() { click_editor "$w"; [ "$(selected)" = "$1" ]; }
answer_is() { click_editor "$w"; xdotool key Tab; [ "$(selected)" = "$1" ]; }

visible_windows() { xretry xdotool search --onlyvisible --pid "$b" | sort; }

# Right after the triggers the window's event loop answers a ping within a
# bound that load does not reach (it answers in milliseconds); a read that
# blocks it misses the bound by seconds, five triggers by far more. Then
# $1 typed and evaluated gives $2.
expect_responsive() {
    local ms answer
    ms=$("$probe" ping "$w" 2000) || fail "the window was held up: no answer to a ping within 2000 ms"
    echo "the window answered a ping in $ms ms"
    answer=$(evaluate_typed "$1")
    [ "$answer" = "$2" ] || fail "typed $1 after the triggers, answer '$answer'"
}

echo "== typing and evaluating with a live owner"
set_clipboard "9-9"
expect_responsive "5*5" 25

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
popup_shown() { visible_named "$b" "2*5: 10" >/dev/null; }
for i in 1 2 3 4 5 6 7 8 9 10; do
    popup_shown || break
    xdotool mousemove_relative 7 5
    AWAIT_TIMEOUT=1 await not popup_shown || true
done
popup_shown && fail "the popup stays after the mouse moved"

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
AWAIT_TIMEOUT=3 await editor_is "3+4" || fail "editor after the tray click: '$(selected)'"
answer_is 7 || fail "answer after the tray click: '$(selected)'"
click_editor "$w"
xdotool key ctrl+z
editor=$(copy_control)
[ "$editor" = "10/4" ] || fail "Ctrl+Z after clipboard input gave '$editor', expected the typed 10/4"

echo "== a large text from another program comes over whole (in INCR chunks)"
big=$(python3 -c 'print("+".join(["1"] * 1500000), end="")')
set_clipboard "$big"
click_centre "$icon" 1
AWAIT_TIMEOUT=3 await answer_is 1500000 || fail "answer for 1500000 ones: '$(selected)'"

# Takes the clipboard with an owner that answers by INCR, then sends two
# bytes every 900 ms without end, also once it has lost the clipboard.
trickling_clipboard() {
    "$dead_owner" trickle >"$work/trickle.out" 2>"$work/trickle.err" &
    pids+=($!)
    await grep -qx owner "$work/trickle.out" || fail "the trickling owner did not take the clipboard: $(cat "$work/trickle.err")"
    rm -f "$work/trickle.out"
}

# A read that waited for each chunk in turn would never end, and every
# later trigger waited behind it: the popup of a real owner never came. It
# comes within a few seconds now (one read given up on after a second, the
# next one served); then the pointer moves it away.
expect_popup() {
    AWAIT_TIMEOUT=8 await visible_named "$b" "$1" >/dev/null || fail "no popup '$1' after the trickling owner"
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        visible_named "$b" "$1" >/dev/null || return 0
        xdotool mousemove_relative 7 5
        AWAIT_TIMEOUT=1 await not visible_named "$b" "$1" || true
    done
    fail "the popup '$1' stays after the mouse moved"
}

echo "== F10 and a tray click with an owner that trickles"
trickling_clipboard
pointer 500 400
known=$(visible_windows)
xdotool key F10
click_centre "$icon" 1
pointer 500 400
ms=$("$probe" ping "$w" 2000) || fail "the window was held up: no answer to a ping within 2000 ms"
echo "the window answered a ping in $ms ms"
[ "$(visible_windows)" = "$known" ] || fail "a window showed for a clipboard that never came whole"

echo "== a real owner again: F10 reads it"
set_clipboard "2*4"
xdotool key F10
expect_popup "2*4: 8"

echo "== brisko --instant ten times with an owner that trickles, then a real owner"
trickling_clipboard
for i in 1 2 3 4 5 6 7 8 9 10; do
    "$BRISKO" --instant || fail "brisko --instant $i, with the owner trickling: status $?"
done
ms=$("$probe" ping "$w" 2000) || fail "the window was held up: no answer to a ping within 2000 ms"
echo "the window answered a ping in $ms ms"
set_clipboard "3*3"
"$BRISKO" --instant || fail "brisko --instant with a real owner: status $?"
expect_popup "3*3: 9"
echo "all passed"
