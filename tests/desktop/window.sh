#!/bin/bash
# The main window as a user meets it: a right click opens the editor's own
# menu in the editor, the window's 終了 menu on its background and nothing
# on a button or the toolbar; an Esc that closes a menu, held down or not,
# leaves the program running, while an Esc of its own in the window ends it;
# Ctrl+Shift+M drops the ﾒﾆｭｰ menu from its button wherever the pointer is;
# a line wider than the editor scrolls with the caret and no horizontal bar
# takes one of the editor's lines.
# Usage: window.sh PATH/TO/brisko SCREENSHOT_DIR PATH/TO/x_probe
# Needs, beyond session.sh's tools, xev (x11-utils, as xwininfo).
TIME_LIMIT=120
probe=$3
. "$(dirname "$0")/session.sh"

# The window's event loop has handled everything sent before (or the
# program has ended, which the caller tells).
settled() { "$probe" ping "$w" 10000 >/dev/null || gone "$b" || fail "the main window does not answer"; }
# Brisko's visible windows that were not there at the last mark.
mark() { known=$(xretry xdotool search --onlyvisible --pid "$b"); }
new_windows() { xretry xdotool search --onlyvisible --pid "$b" | grep -vxF "$known"; }

# Gray levels of window $1's rectangle $2 (WxH+X+Y), one "x y level" a line.
levels() {
    import -window "$1" png:- 2>/dev/null | convert png:- -crop "$2" +repage -colorspace Gray -depth 8 txt:- \
        | awk -F '[,: ()]+' 'NR > 1 { print $1, $2, $3 }'
}
# The items of menu window $1: bands of rows that differ from its face, at
# least 5 rows high, so that the one-row separators do not count.
menu_items() {
    levels "$1" "$(geometry "$1"; echo "$((ww - 4))x$((wh - 4))+2+2")" | awk '
        { n[$3]++; level[$2 " " $1] = $3; if ($2 > rows) rows = $2; if ($1 > cols) cols = $1 }
        END {
            for (v in n) if (n[v] > n[face] || face == "") face = v
            for (y = 0; y <= rows; y++) {
                ink = 0
                for (x = 0; x <= cols; x++) { d = level[y " " x] - face; if (d > 24 || d < -24) ink = 1 }
                if (ink) band++; else { if (band >= 5) items++; band = 0 }
            }
            if (band >= 5) items++
            print items + 0
        }'
}
menu_items_are() { [ "$(menu_items "$1")" "$2" "$3" ]; }

# Right-clicks at ($1, $2) of the main window; $menu is the menu that opens,
# or empty when none has opened by the time the window has handled the click.
right_click_at() {
    mark
    geometry "$w"
    pointer $((wx + $1)) $((wy + $2))
    xdotool click 3
    settled
    menu=$(new_windows | sed -n 1p || true)
}
# Closes menu $menu with Esc; the program stays.
escape_menu() {
    # The menu takes the keyboard a moment after it maps (longer under load).
    await "$probe" keyboard-grabbed || fail "the menu did not take the keyboard"
    xdotool key Escape
    await not viewable "$menu" || fail "Esc did not close the menu"
    settled
    gone "$b" && fail "the Esc that closed a menu ended brisko"
    viewable "$w" || fail "the Esc that closed a menu hid the window"
    sleep 0.5   # the next click must not join the last into a double click
}

start_focused_brisko
geometry "$w"
W=$ww H=$wh
sleep 0.5

echo "== right clicks: the editor's own menu, the background's 終了, none on the controls"
click_editor "$w"
right_click_at $((W / 2)) $((H - 30))
[ -n "$menu" ] || fail "a right click in the editor opened no menu"
# 元に戻す, やり直す, 切り取り, コピー, 貼り付け, 削除, すべてを選択.
await menu_items_are "$menu" -ge 5 || fail "the editor's right click opened a menu of $(menu_items "$menu") items"
echo "the editor's menu: $(menu_items "$menu") items"
screenshot "$menu" menu-editor
escape_menu
[ -z "$(new_windows)" ] || fail "another menu opened after the editor's"
# The band between the toolbar and the controls, left of "Ans.".
right_click_at 6 50
[ -n "$menu" ] || fail "a right click on the background opened no menu"
await menu_items_are "$menu" -eq 1 || fail "the background's menu has $(menu_items "$menu") items, not 終了 alone"
escape_menu
# The buttons' centres from the layout: ＝, ﾒﾆｭｰ, 終了 across the answer
# row, then the toolbar's 消去 under the caption bar. A miss lands on the
# background and opens its menu.
for at in "$((W * 76 / 100)) $((H * 43 / 100)) ＝" "$((W * 84 / 100)) $((H * 43 / 100)) ﾒﾆｭｰ" \
          "$((W * 92 / 100)) $((H * 43 / 100)) 終了" "$((W * 12 / 100)) $((H * 17 / 100)) 消去"; do
    read -r x y name <<<"$at"
    right_click_at "$x" "$y"
    gone "$b" && fail "a right click on $name ended brisko"
    [ -z "$menu" ] || fail "a right click on $name opened a menu of $(menu_items "$menu") items"
    sleep 0.5
done

echo "== an Esc held down from a menu does not end the program"
right_click_at 6 50
[ -n "$menu" ] || fail "a right click on the background opened no menu"
await "$probe" keyboard-grabbed || fail "the menu did not take the keyboard"
# What the server's repeat sends the window once the menu has let go.
xev -id "$w" -event keyboard >"$work/keys" 2>"$work/xev.err" &
pids+=($!)
repeated() { gone "$b" || [ "$(grep -c '^KeyPress event' "$work/keys")" -ge 3 ]; }
xdotool keydown Escape
await not viewable "$menu" || { xdotool keyup Escape; fail "Esc did not close the menu"; }
await repeated || { xdotool keyup Escape; fail "the held Esc did not repeat into the window"; }
xdotool keyup Escape
gone "$b" && fail "the held Esc that closed a menu ended brisko"
settled
viewable "$w" || fail "the held Esc that closed a menu hid the window"

echo "== Ctrl+Shift+M: the ﾒﾆｭｰ menu below its button, the pointer far off"
sleep 0.5
# A click on the button shows it at the pointer, inside the button.
geometry "$w"
bx=$((wx + W * 84 / 100)) by=$((wy + H * 43 / 100))
mark
pointer "$bx" "$by"
xdotool click 1
await new_windows >/dev/null || fail "a click on ﾒﾆｭｰ opened no menu"
menu=$(new_windows | sed -n 1p)
geometry "$menu"
[ "$wx $wy" = "$bx $by" ] || fail "clicked at ($bx, $by), the ﾒﾆｭｰ menu is at ($wx, $wy)"
escape_menu
pointer 1023 24
mark
xdotool key ctrl+shift+m
await new_windows >/dev/null || fail "Ctrl+Shift+M opened no menu"
menu=$(new_windows | sed -n 1p)
screenshot "$menu" menu-main
geometry "$menu"
mx=$wx my=$wy
geometry "$w"
# Its left edge is the button's, left of the click; its top the button's
# bottom, below the click and still in the window.
[ "$mx" -le "$bx" ] && [ "$mx" -ge $((bx - 40)) ] && [ "$mx" -ge "$wx" ] \
    && [ "$my" -gt "$by" ] && [ "$my" -le $((by + 30)) ] && [ "$my" -lt $((wy + wh)) ] \
    || fail "Ctrl+Shift+M put the ﾒﾆｭｰ menu at ($mx, $my), not below the button clicked at ($bx, $by)"
escape_menu

echo "== a long line: no horizontal bar, the caret's end shows"
# The editor fills the window's bottom; the empty editor's face in the
# column a quarter across, from its lowest row up to its top frame.
x=$((W / 4))
column=$(levels "$w" "1x${H}+${x}+0")
face=$(awk -v y=$((H - 20)) '$2 == y { print $3 }' <<<"$column")
bottom=$(awk -v y=$((H - 20)) -v f="$face" '$2 >= y && $3 == f { b = $2 } END { print b }' <<<"$column")
top=$(awk -v y=$((H - 20)) -v f="$face" '$2 <= y && $3 != f { t = $2 } END { print t + 1 }' <<<"$column")
[ $((bottom - top)) -ge 30 ] || fail "no empty editor found a quarter across: rows $top to $bottom"
# The dark pixels of the editor's rows, left of its vertical bar.
ink() {
    levels "$w" "$((W * 6 / 10))x$((bottom - top + 1))+$((W / 10))+$top" | awk '$3 < 128 { n++ } END { print n + 0 }'
}
ink_above() { [ "$(ink)" -gt "$1" ]; }
ink_below() { [ "$(ink)" -lt "$1" ]; }
lowest_face() {
    levels "$w" "1x${H}+${x}+0" | awk -v f="$face" -v t="$top" '$2 >= t && $3 == f { b = $2 } END { print b }'
}
empty=$(ink)
click_editor "$w"
# Minus signs, then eights, which are far darker: the end of the line reads
# darker than its start.
printf -- '-%.0s' {1..60} >"$work/line"
printf '8%.0s' {1..60} >>"$work/line"
xdotool type --delay 15 --file "$work/line"
settled
await ink_above $((empty + 200)) || fail "the typed line does not show in the editor"
at_end=$(ink)
screenshot "$w" editor-long-line
[ "$(lowest_face)" = "$bottom" ] \
    || fail "with a long line the editor's face ends at row $(lowest_face), not $bottom: a bar took its bottom"
xdotool key Home
await ink_below $((empty + (at_end - empty) * 2 / 3)) \
    || fail "Home left the editor's ink at $(ink) of $at_end at the end: the view did not follow the caret"
at_start=$(ink)
echo "editor ink: empty $empty, the line's end $at_end, its start $at_start"

echo "== Esc in the window ends the program"
xdotool key Escape
await gone "$b" || fail "Esc in the window did not end brisko"
echo "all passed"
