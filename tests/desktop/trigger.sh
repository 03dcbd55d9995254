#!/bin/bash
# The instant evaluation: F10 pressed while another client has the focus, and
# `brisko --instant`, show the clipboard's expression and result in a popup
# at the pointer that leaves the focus where it was and hides at the second
# pointer motion; `--instant` with no copy running says so and exits 1.
# Usage: trigger.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=60
. "$(dirname "$0")/session.sh"

start_brisko
b=$started
main_window "$b" >/dev/null
grep -q "cannot be grabbed" "$work/brisko-1.err" && fail "F10: $(cat "$work/brisko-1.err")"
start_xterm
focus_xterm

# Waits for the popup named $1 and checks it sits above and left of the
# pointer at ($2, $3), overlapping it by 4 pixels, and took no focus.
expect_popup() {
    await visible_named "$b" "$1" >/dev/null || fail "no popup '$1'; visible: $(xdotool search --onlyvisible --pid "$b" getwindowname %@)"
    tip=$(visible_named "$b" "$1" | sed -n 1p)
    geometry "$tip"
    [ "$wx" -eq $(($2 - ww + 4)) ] && [ "$wy" -eq $(($3 - wh + 4)) ] \
        || fail "popup ${ww}x${wh} at ($wx, $wy), pointer at ($2, $3)"
    has_focus "$term" || fail "the popup took the focus from the xterm"
}

# The first motion leaves the popup, the second hides it.
expect_hidden_by_motion() {
    xdotool mousemove_relative 7 5
    sleep 0.3
    viewable "$tip" || fail "the popup hid at the first motion"
    xdotool mousemove_relative 7 5
    await not viewable "$tip" || fail "the popup still shows after two motions"
    has_focus "$term" || fail "the xterm lost the focus"
}

echo "== F10 with 1+2 on the clipboard"
set_clipboard "1+2"
pointer 500 400
xdotool key F10
expect_popup "1+2: 3" 500 400
screenshot "$tip" instant-popup
expect_hidden_by_motion

echo "== brisko --instant with 2*3 on the clipboard"
set_clipboard "2*3"
pointer 300 250
"$BRISKO" --instant 2>"$work/instant.err" || fail "--instant: exit status $? ($(cat "$work/instant.err"))"
expect_popup "2*3: 6" 300 250
expect_hidden_by_motion

echo "== brisko --instant TEXT, and no timer where motion hides the popup"
set_clipboard "9-9"
pointer 420 330
"$BRISKO" --instant '4*5' 2>"$work/instant.err" || fail "--instant TEXT: exit status $? ($(cat "$work/instant.err"))"
expect_popup "4*5: 20" 420 330
# Longer than any time-out of a session where motion cannot come.
sleep 9
viewable "$tip" || fail "the popup hid without a motion"
expect_hidden_by_motion

echo "== brisko --instant with no copy running"
kill "$b"
await gone "$b" || fail "brisko did not end on SIGTERM"
status=0
"$BRISKO" --instant 2>"$work/instant.err" || status=$?
[ "$status" -eq 1 ] || fail "--instant with no copy running: exit status $status"
[ "$(wc -l <"$work/instant.err")" -eq 1 ] || fail "--instant with no copy running said: '$(cat "$work/instant.err")'"
echo "all passed"
