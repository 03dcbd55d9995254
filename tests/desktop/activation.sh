#!/bin/bash
# Whether brisko counts as active follows the X server's keyboard focus, and
# the caption shows it: active colours after the start, after the tray's
# double click and 表示(&V), after a resize on the band; inactive ones while
# another client has the focus, also after a popup menu opened and closed
# over it; and unpinning from the tray menu then hides the window.
# Usage: activation.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=120
. "$(dirname "$0")/session.sh"

# The colour of window $1's pixel ($2, $3), as #RRGGBB.
pixel() {
    import -window "$1" png:- 2>/dev/null | convert png:- -crop "1x1+$2+$3" +repage -depth 8 txt:- \
        | tail -n1 | grep -o '#[0-9A-Fa-f]\{6\}'
}
# The caption's fill at its right end, clear of the centred title.
caption() {
    local wx wy ww wh
    geometry "$w"
    pixel "$w" $((ww - 6)) 6
}
caption_is() { [ "$(caption)" = "$1" ]; }
# Runs the command given and waits for a new window of brisko's, a popup
# menu; its id lands in $menu.
open_menu() {
    local known
    known=$(xretry xdotool search --onlyvisible --pid "$b")
    "$@"
    menu_up() { xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known" >/dev/null; }
    await menu_up || fail "no menu window after: $*"
    menu=$(xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known" | sed -n 1p)
    sleep 0.3
}
tray_menu() { open_menu click_centre "$icon" 3; }
press_pin() {
    local wx wy ww wh
    geometry "$w"
    pointer $((wx + 12)) $((wy + 12))
    xdotool click 1
    sleep 0.6
}

start_focused_brisko
sleep 1

echo "== after the start the caption is active, pinned and left it is inactive"
active=$(caption)
screenshot "$w" activation-start
press_pin
focus_xterm
sleep 1.5
inactive=$(caption)
[ "$active" != "$inactive" ] || fail "after the start the caption was $active, as while the xterm is active"
echo "active $active, inactive $inactive"
viewable "$w" || fail "the pinned window hid"

echo "== a tray menu opened and closed leaves the program inactive"
tray_menu
xdotool key Escape
await not viewable "$menu" || fail "Escape did not close the menu"
sleep 1
has_focus "$term" || fail "the xterm lost the focus to the menu"
# Qt still calls the program active; a click into it must still count.
click_editor "$w"
await has_focus "$w" || fail "a click into the window did not give it the focus"
await caption_is "$active" || fail "clicked into after a menu, the caption is $(caption), not the active $active"
focus_xterm
await caption_is "$inactive" || fail "the xterm active again, the caption is $(caption), not the inactive $inactive"
tray_menu
xdotool key Escape
await not viewable "$menu" || fail "Escape did not close the menu"
sleep 1
# Something must repaint the window to show a wrong state: the pin command does.
tray_menu
xdotool key p
await not viewable "$w" || fail "unpinned from the tray menu while the xterm is active, the window stayed"

echo "== the tray's double click shows it active"
sleep 0.5
click_centre "$icon" 1 2
await viewable "$w" || fail "a double click on the icon did not show the window"
await has_focus "$w" || fail "the window came back without the focus"
await caption_is "$active" || fail "shown by a double click, the caption is $(caption), not the active $active"

echo "== its own popup menu leaves it active; the xterm then hides it"
geometry "$w"
# The band between the toolbar and the controls, left of "Ans.": the window's own background.
pointer $((wx + 6)) $((wy + 50))
open_menu xdotool click 3
xdotool key Escape
await not viewable "$menu" || fail "Escape did not close the window's own menu"
sleep 1
viewable "$w" || fail "the unpinned window hid after its own popup menu"
has_focus "$w" || fail "the window lost the focus to its own popup menu"
caption_is "$active" || fail "after its own popup menu the caption is $(caption), not the active $active"
focus_xterm
await not viewable "$w" || fail "after its own popup menu the window no longer hides when the xterm is activated"

echo "== 表示(&V) shows it active"
sleep 0.5
tray_menu
xdotool key v
await viewable "$w" || fail "表示(&V) did not show the window"
await has_focus "$w" || fail "表示(&V) showed the window without the focus"
await caption_is "$active" || fail "shown by 表示(&V), the caption is $(caption), not the active $active"

echo "== a resize on the band keeps it active"
sleep 0.5
geometry "$w"
x0=$wx y0=$wy w0=$ww h0=$wh
pointer $((x0 + w0 - 2)) $((y0 + h0 / 2))
xdotool mousedown 1
sleep 0.3
for i in 1 2 3 4 5 6; do
    pointer $((x0 + w0 - 2 + 5 * i)) $((y0 + h0 / 2))
    sleep 0.1
done
xdotool mouseup 1
widened() { geometry "$w"; [ "$ww" -eq $((w0 + 30)) ]; }
await widened || fail "the drag on the right band did not widen the window"
sleep 0.5
viewable "$w" || fail "the window hid after the resize"
caption_is "$active" || fail "after the resize the caption is $(caption), not the active $active"
screenshot "$w" activation-resized
echo "all passed"
