#!/bin/bash
# Pastes into the editor never freeze the window: a 10 MB line owned by
# xclip, pasted with Ctrl+V and, as the primary selection, with the middle
# button; right after each the window answers a ping, soon the answer field
# says how long the text is, and the editor holds what it held. With an
# owner that never answers, the editor's menu opens and its 貼り付け is
# chosen with the window answering throughout. Short texts paste, Ctrl+V at
# the caret and the middle button where it is pressed, and Ctrl+Z takes a
# paste back.
# Usage: paste.sh PATH/TO/brisko SCREENSHOT_DIR PATH/TO/x_probe PATH/TO/fake_clipboard_owner
TIME_LIMIT=120
probe=$3
dead_owner=$4
. "$(dirname "$0")/session.sh"

big=$work/big.txt
python3 -c 'import sys; sys.stdout.write("10" + "+1" * 4999999)' >"$big"
size=$(stat -c %s "$big")

# xclip owns selection $1 (clipboard or primary) with the text of file $2.
holds() { [ "$(timeout 5 xclip -o -selection "$1" 2>/dev/null | head -c 32)" = "$(head -c 32 "$2")" ]; }
own() {
    xclip -quiet -selection "$1" -i "$2" >/dev/null 2>&1 &
    pids+=($!)
    await holds "$1" "$2" || fail "xclip does not hold the $1 selection"
}

# The controls are read through the primary selection: select all, xclip.
selected() {
    xdotool key ctrl+a
    timeout 2 xclip -o -selection primary
}
editor_is() { click_editor "$w"; [ "$(selected)" = "$1" ]; }
answer_is() { click_editor "$w"; xdotool key Tab; [ "$(selected)" = "$1" ]; }
answer_has() { click_editor "$w"; xdotool key Tab; [[ $(selected) == *"$1"* ]]; }

# Enter evaluates the editor, so that the answer field holds no note.
evaluate() {
    click_editor "$w"
    xdotool key Return
    AWAIT_TIMEOUT=3 await answer_is 2 || fail "10/4 evaluated to '$(selected)'"
}

# The window's event loop answers at once (in milliseconds); a paste that
# reads or lays out the big text there misses the bound by seconds.
expect_answering() {
    local ms
    ms=$("$probe" ping "$w" 2000) || fail "$1: no answer to a ping within 2000 ms"
    echo "$1: the window answered a ping in $ms ms"
}
# Right after a paste of the big text the window answers, then the answer
# field says how long it is and the editor is as it was.
expect_refused() {
    expect_answering "$1"
    AWAIT_TIMEOUT=5 await answer_has "($size " || fail "$1: the answer field says '$(selected)'"
    editor_is "10/4" || fail "$1: the editor holds '$(selected | head -c 40)'"
}

start_focused_brisko
click_editor "$w"
xdotool type --delay 60 "10/4"

echo "== Ctrl+V of a 10 MB line"
own clipboard "$big"
click_editor "$w"
xdotool key ctrl+v
expect_refused "Ctrl+V"

echo "== the editor's menu and its 貼り付け with an owner that never answers"
"$dead_owner" >"$work/dead.out" 2>"$work/dead.err" &
pids+=($!)
await grep -qx owner "$work/dead.out" || fail "the dead owner did not take the clipboard: $(cat "$work/dead.err")"
geometry "$w"
pointer $((wx + ww / 2)) $((wy + wh - 40))
xdotool click 3
expect_answering "the editor's menu"
await "$probe" keyboard-grabbed || fail "the editor's menu did not open"
xdotool key p
expect_answering "貼り付け"
editor_is "10/4" || fail "貼り付け with no answer: the editor holds '$(selected)'"

echo "== the middle button with a 10 MB line as the primary selection"
evaluate
own primary "$big"
geometry "$w"
pointer $((wx + ww / 2)) $((wy + wh - 40))
xdotool click 2
expect_refused "the middle button"

echo "== short texts paste, Ctrl+Z takes a paste back"
printf '*3' >"$work/short.txt"
own clipboard "$work/short.txt"
click_editor "$w"
xdotool key ctrl+End ctrl+v
AWAIT_TIMEOUT=3 await editor_is "10/4*3" || fail "Ctrl+V of '*3': the editor holds '$(selected)'"
printf '+1' >"$work/short.txt"
own primary "$work/short.txt"
geometry "$w"
pointer $((wx + ww / 2)) $((wy + wh - 40))
xdotool click 2
AWAIT_TIMEOUT=3 await editor_is "10/4*3+1" || fail "the middle button with '+1': the editor holds '$(selected)'"
click_editor "$w"
xdotool key ctrl+End ctrl+z
AWAIT_TIMEOUT=3 await editor_is "10/4*3" || fail "Ctrl+Z after the middle button's paste: '$(selected)'"
echo "all passed"
