# Sourced by the brisko desktop tests: a private X session (Xvfb on a free
# display, openbox, trayer as the XEmbed tray host), helpers to wait for
# windows and to drive them as a user would, and cleanup of everything the
# test started, also when it fails or runs out of time.
# Usage: TIME_LIMIT=SECONDS (optional); . session.sh, with the test's own
# arguments PATH/TO/brisko [SCREENSHOT_DIR] in "$@".
# Needs Xvfb, openbox, trayer, xterm, xdotool, xclip, xwininfo and xprop
# (x11-utils), import (imagemagick) for the screenshots.
BRISKO=$1
shot_dir=${2:-}
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# Runs an X client again when a window it walked vanished under it (an X
# error ends xdotool and xwininfo); other failures stand.
xretry() {
    local i out
    for i in 1 2 3 4 5; do
        if out=$("$@" 2>"$work/xretry.err"); then
            printf '%s\n' "$out"
            return 0
        fi
        grep -q "X Error" "$work/xretry.err" || return 1
        sleep 0.1
    done
    return 1
}

# -displayfd: the server picks a free display and reports it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# No session bus: the tray icon must take the XEmbed way to trayer, never a
# bus of the desktop the tests happen to run in.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
# The lock and the trigger channel of this test's copies only.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# No "| grep -q" under pipefail here: grep leaving early fails the writer.
wm_ready() { [[ $(xprop -root _NET_SUPPORTED) == *_NET_ACTIVE_WINDOW* ]]; }
await wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"

# Under load openbox now and then leaves trayer's first map request
# unanswered (the panel stays unmapped): start it again then.
trayer_up() { xretry xdotool search --onlyvisible --pid "$trayer_pid" --class trayer >/dev/null; }
for attempt in 1 2 3; do
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 26 \
        --transparent false --SetDockType true >"$work/trayer.log" 2>&1 &
    trayer_pid=$!
    pids+=("$trayer_pid")
    AWAIT_TIMEOUT=5 await trayer_up && break
    kill "$trayer_pid"
    wait "$trayer_pid" 2>/dev/null || true
done
[ "$attempt" -eq 1 ] || echo "note: trayer started $attempt times" >&2
trayer_up || fail "trayer did not map: $(cat "$work/trayer.log"; xwininfo -root -tree | grep -i trayer)"
tray=$(xretry xdotool search --onlyvisible --pid "$trayer_pid" --class trayer | sed -n 1p)

not() { ! "$@"; }
has_focus() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
# Whether process $1 has ended (a zombie not yet waited for counts).
gone() { ! kill -0 "$1" 2>/dev/null || grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

# Whether window $1 is mapped and viewable.
viewable() {
    local info
    info=$(xwininfo -id "$1") && [[ $info == *"Map State: IsViewable"* ]]
}

# Prints the visible windows of process $1 named exactly $2.
visible_named() { xretry xdotool search --all --onlyvisible --pid "$1" --name "^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$2")\$"; }

# Window $1's absolute position and size: sets wx, wy, ww, wh.
geometry() {
    local info
    info=$(xwininfo -id "$1")
    wx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    wy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    ww=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    wh=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
}

# Starts brisko with the arguments given; its pid lands in $started, its
# output in $work/brisko-N.{out,err}.
brisko_runs=0
start_brisko() {
    brisko_runs=$((brisko_runs + 1))
    "$BRISKO" "$@" >"$work/brisko-$brisko_runs.out" 2>"$work/brisko-$brisko_runs.err" &
    started=$!
    pids+=("$started")
}

# Waits for brisko $1's main window and prints its id.
main_window() {
    local pid=$1
    await visible_named "$pid" Calculator >/dev/null || fail "no visible window 'Calculator' of brisko $pid"
    local ids
    ids=$(visible_named "$pid" Calculator)
    [ "$(wc -l <<<"$ids")" -eq 1 ] || fail "more than one visible 'Calculator' window: $ids"
    echo "$ids"
}

# The tray icon: a window of brisko's reparented under trayer's window.
# Prints its id; fails when nothing has docked.
tray_icon() {
    local id tree
    tree=$(xretry xwininfo -id "$tray" -tree) || return 1
    for id in $(xretry xdotool search --onlyvisible --pid "$1"); do
        if grep -q "^ *$(printf '0x%x' "$id") " <<<"$tree"; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
docked() { tray_icon "$1" >/dev/null; }

# Moves the pointer to ($1, $2) and waits till it is there (xdotool's own
# wait never ends when the pointer is there already).
pointer() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    [ "$X $Y" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}

# Clicks with button $2 ($3 times) at the centre of window $1.
click_centre() {
    geometry "$1"
    pointer $((wx + ww / 2)) $((wy + wh / 2))
    xdotool click --repeat "${3:-1}" --delay 120 "$2"
}

# Reads give up after 2 s: an owner that never answers (the clipboard test
# has one) would hold xclip forever, until the next owner has taken over.
clipboard_is() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

# Owns the clipboard with the text $1 until another owner takes it.
set_clipboard() {
    printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    pids+=($!)
    await clipboard_is "$1" || fail "the clipboard does not hold '$1'"
}

# An xterm to take the focus from brisko; its id lands in $term.
start_xterm() {
    xterm -name briskofocus -geometry 60x10+20+20 -e sleep 600 >"$work/xterm.log" 2>&1 &
    pids+=($!)
    await xretry xdotool search --onlyvisible --classname briskofocus >/dev/null || fail "xterm did not map"
    term=$(xretry xdotool search --onlyvisible --classname briskofocus | sed -n 1p)
}

# An xterm to switch to, then brisko with its window focused and its icon
# docked: sets b (its pid), w (its main window) and icon.
start_focused_brisko() {
    start_xterm
    start_brisko
    b=$started
    w=$(main_window "$b")
    await docked "$b" || fail "the tray icon did not dock"
    icon=$(tray_icon "$b") || fail "the tray icon is gone"
    await has_focus "$w" || fail "the main window did not get the focus"
}
focus_xterm() {
    xdotool windowactivate --sync "$term" >/dev/null 2>&1 || true
    await has_focus "$term" || fail "xterm did not get the focus"
}

# Copies what the focused control holds, as a user would (select all, copy),
# and prints the clipboard; "(nothing copied)" when the copy changed nothing.
copy_control() {
    set_clipboard "(nothing copied)"
    xdotool key --delay 100 ctrl+a ctrl+c
    AWAIT_TIMEOUT=5 await not clipboard_is "(nothing copied)" || true
    timeout 2 xclip -o -selection clipboard
}

# The answer field is the control after the editor: Tab from the editor.
read_answer() {
    xdotool key Tab
    copy_control
}

# Clicks into the editor of main window $1 (the large box at its bottom).
click_editor() {
    geometry "$1"
    pointer $((wx + ww / 2)) $((wy + wh - 40))
    xdotool click 1
    sleep 0.5
}

# Saves a screenshot of window $1 as $shot_dir/$2.png, when asked to.
screenshot() {
    [ -n "$shot_dir" ] && command -v import >/dev/null || return 0
    mkdir -p "$shot_dir"
    import -window "$1" "$shot_dir/$2.png" 2>/dev/null || echo "note: no screenshot $2" >&2
}
