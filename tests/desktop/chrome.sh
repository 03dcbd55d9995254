#!/bin/bash
# The self-painted caption bar under a window manager: the pin button pins
# (the window then stays when another client is activated) and unpins (it
# then hides), a double click on it toggles once, a drag on the caption moves
# the window and a drag on the right band widens it, the editor following;
# below the first size the controls leave the band alone, which still resizes.
# Usage: chrome.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=90
. "$(dirname "$0")/session.sh"

# A checksum of the pixels in window $1's rectangle $2 (WxH+X+Y).
pixels() { import -window "$1" png:- 2>/dev/null | convert png:- -crop "$2" +repage rgb:- | md5sum; }
pixels_are() { [ "$(pixels "$1" "$2")" = "$3" ]; }

start_focused_brisko
sleep 0.5

pin=16x16+5+5
unpinned=$(pixels "$w" "$pin")
# Presses the pin button and waits for its bitmap to change.
press_pin() {
    local before
    before=$(pixels "$w" "$pin")
    geometry "$w"
    pointer $((wx + 12)) $((wy + 12))
    xdotool click 1
    await not pixels_are "$w" "$pin" "$before" || fail "the pin button did not change its bitmap"
    sleep 0.5
}

echo "== pinned, the window stays when the xterm is activated"
press_pin
screenshot "$w" main-pinned
focus_xterm
# Hiding, when it comes, comes well within this.
sleep 2
viewable "$w" || fail "the pinned window hid when the xterm was activated"
screenshot "$w" main-inactive

echo "== a double click on the pin toggles once"
xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
await has_focus "$w" || fail "the main window cannot be activated again"
sleep 0.5
pinned=$(pixels "$w" "$pin")
[ "$pinned" != "$unpinned" ] || fail "pinned and unpinned bitmaps look the same"
double_click_pin() {
    geometry "$w"
    pointer $((wx + 12)) $((wy + 12))
    xdotool click --repeat 2 --delay 120 1
    sleep 1
}
double_click_pin
pixels_are "$w" "$pin" "$unpinned" || fail "a double click on the pinned pin button did not unpin it once"
double_click_pin
pixels_are "$w" "$pin" "$pinned" || fail "a double click on the unpinned pin button did not pin it once"
focus_xterm
sleep 2
viewable "$w" || fail "pinned by a double click, the window hid when the xterm was activated"

echo "== unpinned, it hides"
xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
await has_focus "$w" || fail "the main window cannot be activated again"
press_pin
pixels_are "$w" "$pin" "$unpinned" || fail "unpinned, the pin button does not show its first bitmap"
focus_xterm
await not viewable "$w" || fail "the unpinned window did not hide when the xterm was activated"
sleep 0.5
click_centre "$icon" 1 2
await viewable "$w" || fail "a double click on the icon did not bring the window back"
await has_focus "$w" || fail "the window came back without the focus"
sleep 0.5

# Drags with the left button from ($1, $2) by ($3, $4) in six steps.
drag() {
    local i
    pointer "$1" "$2"
    xdotool mousedown 1
    sleep 0.3
    for i in 1 2 3 4 5 6; do
        pointer $(($1 + $3 * i / 6)) $(($2 + $4 * i / 6))
        sleep 0.1
    done
    xdotool mouseup 1
}
at_geometry() {
    geometry "$w"
    [ "$wx $wy $ww $wh" = "$1" ]
}

echo "== dragging the caption moves the window"
geometry "$w"
x0=$wx y0=$wy w0=$ww h0=$wh
drag $((x0 + w0 / 2)) $((y0 + 12)) 60 48
await at_geometry "$((x0 + 60)) $((y0 + 48)) $w0 $h0" \
    || fail "after a drag by (60, 48) from ($x0, $y0) the window is ${ww}x${wh} at ($wx, $wy)"
viewable "$w" || fail "the window hid after the move"

echo "== dragging the right band widens the window, the editor follows"
sleep 0.5
x0=$wx y0=$wy
# The right part of the editor rows: its scroll bar and the margin beside it.
right_of_editor() { echo "40x$((h0 - 110))+$((ww - 40))+100"; }
before=$(pixels "$w" "$(right_of_editor)")
drag $((x0 + w0 - 2)) $((y0 + h0 / 2)) 50 0
await at_geometry "$x0 $y0 $((w0 + 50)) $h0" \
    || fail "after a drag by 50 on the right band from ${w0}x${h0} at ($x0, $y0) the window is ${ww}x${wh} at ($wx, $wy)"
viewable "$w" || fail "the window hid after the resize"
await pixels_are "$w" "$(right_of_editor)" "$before" \
    || fail "the editor's right part is not where it was relative to the right edge"
screenshot "$w" main-widened

echo "== below the first size the band stays the chrome's and resizes"
# The colours in window $1's rectangle $2, one a line.
colours() {
    import -window "$1" png:- 2>/dev/null | convert png:- -crop "$2" +repage -unique-colors -depth 8 txt:- \
        | grep -o '#[0-9A-Fa-f]\{6\}' | sort -u
}
# The right and the bottom band, 4 pixels wide, of a ${ww}x${wh} window.
right_band() { echo "4x${wh}+$((ww - 4))+0"; }
bottom_band() { echo "${ww}x4+0+$((wh - 4))"; }
xdotool windowsize "$w" "$w0" "$h0"
await at_geometry "$x0 $y0 $w0 $h0" || fail "the window did not return to its first size"
sleep 0.5
band_colours=$( (colours "$w" "$(right_band)"; colours "$w" "$(bottom_band)") | sort -u)
small_w=$((w0 - 60)) small_h=$((h0 - 27))
xdotool windowsize "$w" "$small_w" "$small_h"
await at_geometry "$x0 $y0 $small_w $small_h" || fail "the window is ${ww}x${wh}, not ${small_w}x${small_h}"
sleep 0.5
screenshot "$w" main-small
for band in "$(right_band)" "$(bottom_band)"; do
    extra=$(colours "$w" "$band" | grep -vxF "$band_colours" | head -n 5 | tr "\n" " " || true)
    [ -z "$extra" ] || fail "at ${small_w}x${small_h} the band $band shows colours not of the chrome: $extra"
done
# The right band beside the editor, the bottom band under it.
drag $((x0 + small_w - 2)) $((y0 + small_h - 30)) 30 0
await at_geometry "$x0 $y0 $((small_w + 30)) $small_h" \
    || fail "a drag by 30 on the right band beside the editor left the window ${ww}x${wh}"
drag $((x0 + small_w / 2)) $((y0 + small_h - 2)) 0 20
await at_geometry "$x0 $y0 $((small_w + 30)) $((small_h + 20))" \
    || fail "a drag by 20 on the bottom band under the editor left the window ${ww}x${wh}"
echo "all passed"
