#!/bin/bash
# A clipboard that holds no text changes nothing: with an owner that answers
# every target with an image, or answers with a property of type ATOM, or
# names a property it never wrote, a tray click leaves the editor and the
# answer field as they were, and F10 shows no popup.
# Usage: clipboard_no_text.sh PATH/TO/brisko SCREENSHOT_DIR PATH/TO/fake_clipboard_owner
TIME_LIMIT=120
. "$(dirname "$0")/session.sh"
fake=$3

start_brisko
b=$started
w=$(main_window "$b")
grep -q "cannot be grabbed" "$work/brisko-1.err" && fail "F10: $(cat "$work/brisko-1.err")"
await docked "$b" || fail "the tray icon did not dock"
icon=$(tray_icon "$b") || fail "the tray icon is gone"
convert -size 8x8 xc:red "$work/red.png"

# Takes the clipboard with the fake owner in mode $1 (text $2); it writes a
# line to $owner_out for each request it answers.
owners=0
take_clipboard() {
    owners=$((owners + 1))
    owner_out="$work/owner-$owners.out"
    "$fake" "$@" >"$owner_out" 2>"$work/owner-$owners.err" &
    pids+=($!)
    await grep -qx owner "$owner_out" || fail "the fake owner ($1) did not take the clipboard"
}
answered() { grep -q '^answered ' "$owner_out"; }

# Copying a control would take the clipboard: the controls are read through
# the primary selection instead.
selected() {
    xdotool key ctrl+a
    timeout 2 xclip -o -selection primary
}
editor_is() { click_editor "$w"; [ "$(selected)" = "$1" ]; }
answer_is() { click_editor "$w"; xdotool key Tab; [ "$(selected)" = "$1" ]; }

visible_windows() { xretry xdotool search --onlyvisible --pid "$b" | sort; }
popup_of_7x6() { visible_named "$b" "7*6: 42" >/dev/null; }

# Fails when a window other than the known ones and the popup of 7*6 shows.
no_stray_window() {
    local id name
    for id in $(comm -13 <(printf '%s\n' "$known") <(visible_windows)); do
        name=$(xretry xdotool getwindowname "$id") || continue
        [ "$name" = "7*6: 42" ] || fail "a window '$name' showed for a clipboard without text"
    done
}

# Once the owner without text has answered the read's first request, an
# owner of 7*6 that refuses every target but UTF8_STRING takes over: the
# read, if it asks on, gets no text from it. Reads go one at a time and a
# trigger during one is dropped, so the popup of 7*6 shows only once the
# read is over; until then no other window may show.
await_read_over() {
    await answered || fail "the owner without text was never asked"
    take_clipboard utf8 "7*6"
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        no_stray_window
        popup_of_7x6 && return 0
        xdotool key F10
        AWAIT_TIMEOUT=2 await popup_of_7x6 && break
    done
    popup_of_7x6 || fail "no popup '7*6: 42' after the read of a clipboard without text"
    no_stray_window
    # It holds the mouse until it hides, after the mouse has moved a little.
    for i in 1 2 3 4 5 6 7 8 9 10; do
        popup_of_7x6 || break
        xdotool mousemove_relative 7 5
        AWAIT_TIMEOUT=1 await not popup_of_7x6 || true
    done
    popup_of_7x6 && fail "the popup of 7*6 stays after the mouse moved"
    return 0
}

echo "== the editor and the answer from a clipboard with text"
take_clipboard utf8 "2+2"
click_centre "$icon" 1
AWAIT_TIMEOUT=3 await editor_is "2+2" || fail "editor after the tray click: '$(selected)'"
AWAIT_TIMEOUT=3 await answer_is 4 || fail "answer after the tray click: '$(selected)'"
known=$(visible_windows)

for mode in png atom unwritten; do
    args=("$mode")
    [ "$mode" = png ] && args+=("$work/red.png")

    echo "== $mode: a tray click changes neither the editor nor the answer"
    take_clipboard "${args[@]}"
    click_centre "$icon" 1
    await_read_over
    AWAIT_TIMEOUT=3 await editor_is "2+2" || fail "$mode: editor after the tray click: '$(selected)'"
    AWAIT_TIMEOUT=3 await answer_is 4 || fail "$mode: answer after the tray click: '$(selected)'"

    echo "== $mode: F10 shows no popup"
    [ "$(visible_windows)" = "$known" ] || fail "$mode: windows before F10: $(visible_windows)"
    take_clipboard "${args[@]}"
    xdotool key F10
    await_read_over
done
echo "all passed"
