#!/bin/bash
# The instant evaluation in a Wayland session, headless with XWayland, on
# one of three compositors:
# - sway: swaybar as the StatusNotifierItem host, foot as the focused
#   native client, F10 bound in sway to `brisko --instant`;
# - kwin (kwin_wayland --virtual) and mutter (--headless, its seat given a
#   keyboard by a RemoteDesktop session): focus_holder.py as the focused
#   native client, and the test itself runs `brisko --instant`, as the
#   desktop's shortcut would (neither has a key binding of its own to ask
#   for; foot cannot run on kwin's virtual output, whose size in mm is 0).
# The main window floats at its own size. A copy (made with wl-copy, on
# mutter by the focused client itself) and the trigger while the native
# client has the focus show the result in a popup at the centre of the
# screen, the client keeps the focus (on kwin and mutter it never loses it
# even for a moment), a newer copy is the one evaluated, the popup goes
# away by itself after 4 s, `brisko --instant TEXT` shows TEXT's result,
# and where the session has a StatusNotifierWatcher (sway's swaybar; bare
# kwin and mutter have none) the tray icon is registered with it and
# evaluates the clipboard when activated. Prints the trigger-to-popup times
# of 20 rounds.
# The shortcut portal, whose real ones bind nothing here (Debian 12 has only
# Plasma 5.27's, which answers with no shortcut), is a stand-in that binds
# only for a caller it knows by a valid application id, one portal kind a
# compositor: on kwin a portal with the host registry, which brisko tells
# its id; on mutter one without (1.16), which reads the id from the
# caller's systemd scope, with a stand-in systemd user manager that brisko
# asks for a scope of its own; on sway the same portal with no systemd
# user manager, so that nothing is bound, and then no portal at all, where
# brisko says once on standard error how to set a trigger up. Where it
# binds, the portal's Activated shows the popup for the clipboard's
# expression.
# Usage: wayland.sh PATH/TO/brisko PATH/TO/x_probe [sway|kwin|mutter]
#        [PATH/TO/fake_shortcut_portal PATH/TO/LAUNCHER_ENTRY.desktop]
# Needs xwayland, wl-clipboard, dbus-x11, xdotool, x11-utils and python3;
# for sway also sway, swaybar, foot and wtype; for kwin kwin-wayland; for
# mutter mutter; for both python3-gi and gir1.2-gtk-3.0. The compositors
# refuse to run as root or need a user of their own: as root, the test runs
# itself as an unprivileged user of its own.
set -euo pipefail
TIME_LIMIT=${TIME_LIMIT:-120}
export TIME_LIMIT
test_user=brisko-wayland-test
compositor=${3:-sway}
case "$compositor" in
sway | kwin | mutter) ;;
*) echo "usage: $0 BRISKO X_PROBE [sway|kwin|mutter]" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then
    id "$test_user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$test_user"
    # The build tree may sit where that user cannot look (under /root): the
    # test and the program it tests go to a place of its own.
    stage=$(mktemp -d /tmp/brisko-wayland-stage.XXXXXX)
    trap 'rm -rf "$stage"' EXIT
    here=$(dirname "$0")
    cp "$0" "$here/harness.sh" "$here/tree_placement.py" "$here/focus_holder.py" "$here/remote_keyboard.py" \
        "$stage/"
    # brisko starts the window program at ../libexec/brisko from its own
    # directory: both go, in that layout.
    mkdir "$stage/bin" "$stage/libexec"
    cp "$1" "$stage/bin/brisko"
    cp "$(dirname "$(readlink -f "$1")")/../libexec/brisko" "$stage/libexec/brisko"
    cp "$2" "$stage/bin/x_probe"
    chmod 755 "$stage" "$stage/bin" "$stage/libexec" "$stage/wayland.sh" "$stage/harness.sh" \
        "$stage/tree_placement.py" "$stage/focus_holder.py" "$stage/remote_keyboard.py" \
        "$stage/bin/brisko" "$stage/libexec/brisko" "$stage/bin/x_probe"
    if [ -n "${4:-}" ]; then
        cp "$4" "$stage/bin/fake_shortcut_portal"
        cp "$5" "$stage/"
        chmod 755 "$stage/bin/fake_shortcut_portal"
        chmod 644 "$stage/$(basename "$5")"
    fi
    status=0
    runuser -u "$test_user" -- env -i PATH="$PATH" HOME="/home/$test_user" LANG="${LANG:-C.UTF-8}" \
        TIME_LIMIT="$TIME_LIMIT" KEEP_LOGS="${KEEP_LOGS:-}" \
        "$stage/wayland.sh" "$stage/bin/brisko" "$stage/bin/x_probe" "$compositor" \
        ${4:+"$stage/bin/fake_shortcut_portal" "$stage/$(basename "$5")"} || status=$?
    exit "$status"
fi

BRISKO=$(readlink -f "$1")
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
probe=$(readlink -f "$2")
fake_portal=${4:+$(readlink -f "$4")}
launcher_entry=${5:+$(readlink -f "$5")}
. "$here/harness.sh"

harness_cleanup() {
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
    # wl-copy serves its copy from the background until it is replaced.
    pkill -u "$(id -u)" -x wl-copy 2>/dev/null || true
}

not() { ! "$@"; }

now_ms() { date +%s%3N; }

# The session: its own run-time directory and session bus, the compositor on
# its headless back end with one 1024x768 output.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The launcher entry as installed, where a portal looks for it.
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME/applications"
if [ -n "$launcher_entry" ]; then
    cp "$launcher_entry" "$XDG_DATA_HOME/applications/"
    app_id=$(basename "$launcher_entry" .desktop)
fi
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK XAUTHORITY
eval "$(dbus-launch --sh-syntax)"

start_sway() {
    cat >"$work/sway.config" <<EOF
output HEADLESS-1 resolution 1024x768 position 0 0
bar {
    position top
    tray_output *
}
bindsym F10 exec "$BRISKO" --instant 2>>"$work/instant.err"
EOF
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
    pids+=($!)
    sway_ipc() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null; }
    await sway_ipc || fail "sway did not start: $(tail -n 5 "$work/sway.log")"
    export WAYLAND_DISPLAY=wayland-1
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1)
    export SWAYSOCK
    # XWayland starts with the first X client; the session tells its display.
    swaymsg exec "echo \$DISPLAY >$work/display" >/dev/null
    await test -s "$work/display" || fail "no X display from sway"
    DISPLAY=$(cat "$work/display")
}

start_kwin() {
    # The installed kwin_wayland carries a file capability, which an
    # unprivileged user may not exec; a plain copy has none.
    cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
    # kwin gives the programs it starts its X display: one of them tells it.
    cat >"$work/tell_display" <<EOF
#!/bin/sh
echo "\$DISPLAY" >"$work/display.new" && mv "$work/display.new" "$work/display"
EOF
    chmod 755 "$work/tell_display"
    # No screen locker: it would cover the session after some idle minutes.
    "$work/kwin_wayland" --virtual --xwayland --no-lockscreen --width 1024 --height 768 --socket wayland-1 \
        "$work/tell_display" >"$work/kwin.log" 2>&1 &
    pids+=($!)
    await test -s "$work/display" || fail "kwin did not start: $(tail -n 5 "$work/kwin.log")"
    export WAYLAND_DISPLAY=wayland-1
    DISPLAY=$(cat "$work/display")
}

start_mutter() {
    MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 mutter --wayland --headless --virtual-monitor 1024x768 \
        --wayland-display=wayland-1 >"$work/mutter.log" 2>&1 &
    pids+=($!)
    mutter_x() { grep -q 'Using public X11 display' "$work/mutter.log"; }
    await mutter_x || fail "mutter did not start: $(tail -n 5 "$work/mutter.log")"
    export WAYLAND_DISPLAY=wayland-1
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\),.*/\1/p' "$work/mutter.log")
    # Its XWayland lets in only the holders of the cookie it wrote.
    XAUTHORITY=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1)
    export XAUTHORITY
    "$here/remote_keyboard.py" >"$work/keyboard.out" 2>"$work/keyboard.err" &
    pids+=($!)
    await grep -qx ready "$work/keyboard.out" || fail "mutter's seat got no keyboard"
}

"start_$compositor"
export DISPLAY
await xdotool getmouselocation >/dev/null || fail "XWayland did not come up on $DISPLAY"

if [ "$compositor" = sway ]; then
    native=foot
    trigger_name=F10
    tree() { swaymsg -t get_tree; }
    # The app_id (or X11 class) of the focused window.
    focused() {
        tree | python3 -c '
import json, sys
def walk(n):
    if n.get("focused"):
        print(n.get("app_id") or (n.get("window_properties") or {}).get("class") or n.get("name"))
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
    }
    focused_is() { [ "$(focused)" = "$1" ]; }
    has_focus() { focused_is foot; }
    focus_owner() { focused; }
    trigger() { wtype -k F10; }
else
    # Neither compositor tells a client which window has the focus: the
    # native client says whether it has it.
    native=holder
    trigger_name="brisko --instant"
    # Its last word on the focus, among the lines of its copies.
    holder_said() { grep -x 'active\|inactive' "$work/holder.out" | tail -n1; }
    has_focus() { [ "$(holder_said)" = active ]; }
    focus_owner() { echo "not holder, which says: $(holder_said)"; }
    trigger() { "$BRISKO" --instant 2>>"$work/instant.err" || fail "brisko --instant: exit status $?"; }
fi
triggers=0

watcher_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems
}
# swaybar is sway's tray host; kwin and mutter alone run no
# StatusNotifierWatcher (Plasma's shell and GNOME's extension do), and one
# that they had would be there before any client.
has_tray=0
if [ "$compositor" = sway ]; then
    await watcher_items >/dev/null || fail "swaybar registered no StatusNotifierWatcher"
    has_tray=1
elif watcher_items >/dev/null 2>&1; then
    has_tray=1
fi

# The portal kinds, the first for the whole run, any further ones each for
# a start of brisko of its own at the end.
case "$compositor" in
kwin) portals=(registry) ;;
mutter) portals=(scope) ;;
sway) portals=(bare none) ;;
esac
portal=${portals[0]}
binds() { [ "$1" = registry ] || [ "$1" = scope ]; }
start_portal() {
    [ "$1" = none ] && return 0
    [ -n "$fake_portal" ] && [ -n "$launcher_entry" ] || fail "no stand-in portal or launcher entry given"
    "$fake_portal" "$1" >"$work/portal.out" 2>"$work/portal.err" &
    portal_pid=$!
    pids+=("$portal_pid")
    await grep -qx ready "$work/portal.out" || fail "the stand-in portal did not start"
}
start_portal "$portal"
# The line that says how to set a trigger up, when nothing was bound.
setup_lines() { grep -c -- "--setup-trigger" "$work/brisko.err" || true; }
portal_said() { tr '\n' '|' <"$work/portal.out"; }

# How brisko's start went with portal $1: bound where it binds, with the
# portal knowing brisko by the launcher entry's name, else said once why not.
expect_portal_outcome() {
    if binds "$1"; then
        echo "== the trigger is bound through the portal ($1): F10 asked for"
        portal_bound() { grep -qx 'BindShortcuts instant description=.* preferred_trigger=F10' "$work/portal.out"; }
        await portal_bound || fail "no BindShortcuts of the trigger: $(portal_said)"
        grep -qx "CreateSession app_id=$app_id" "$work/portal.out" \
            || fail "the portal did not know brisko as $app_id: $(portal_said)"
        if [ "$1" = scope ]; then
            # In a scope named for the id, asked for by brisko itself.
            grep -qx "StartTransientUnit app-$app_id-$brisko_pid.scope fail PIDs=$brisko_pid caller=$brisko_pid" \
                "$work/portal.out" || fail "brisko asked for no scope of its own: $(portal_said)"
        fi
        return 0
    fi
    echo "== nothing bound ($([ "$1" = none ] && echo "no portal" || echo "a portal that knows no id for brisko")): said once"
    told() { [ "$(setup_lines)" -ge 1 ]; }
    await told || fail "brisko did not say how to set a trigger up"
    # Why, as the user reads it; where xdg-desktop-portal is installed, the
    # bus starts it, with no GlobalShortcuts for sway.
    if [ "$1" = bare ]; then
        whys=(-e '(the desktop bound no key for it; no scope of its own: ')
    else
        whys=(-e '(no desktop portal on the session bus)' -e '(the desktop portal has no GlobalShortcuts)')
    fi
    grep -qF "${whys[@]}" "$work/brisko.err" || fail "another reason: $(cat "$work/brisko.err")"
}

echo "== brisko starts in the session on $compositor"
"$BRISKO" >"$work/brisko.out" 2>"$work/brisko.err" &
brisko_pid=$!
pids+=("$brisko_pid")
calculator() { xdotool search --all --onlyvisible --pid "$brisko_pid" --name '^Calculator$' >/dev/null; }
await calculator || fail "no Calculator window on $DISPLAY"

echo "== the window floats at its own size"
main=$(xdotool search --all --onlyvisible --pid "$brisko_pid" --name '^Calculator$' | head -n1)
# The size the program asked for, which the window manager may override.
own_size=$(xprop -id "$main" WM_NORMAL_HINTS | sed -n 's/.*specified size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p')
[ -n "$own_size" ] || fail "the window asked for no size: $(xprop -id "$main" WM_NORMAL_HINTS)"
if [ "$compositor" = sway ]; then
    placement() { tree | python3 "$here/tree_placement.py" "$1"; }
else
    # Both float every window: what is left to see is its size.
    placement() {
        xwininfo -id "$1" | awk '/Map State:/ { m = $3 } /Width:/ { w = $2 } /Height:/ { h = $2 }
                                 END { if (m == "IsViewable") print "floating " w "x" h }'
    }
fi
floats_at_own_size() { [ "$(placement "$main")" = "floating $own_size" ]; }
await floats_at_own_size || fail "$compositor holds the window as '$(placement "$main")', not floating at $own_size"

expect_portal_outcome "$portal"
if [ "$portal" = registry ]; then
    echo "== the stand-in portal refuses an id it cannot know, and any after another call"
    # Each row a fresh connection: its calls, and whether the last one is
    # taken. The first shows that the others fail for their reason.
    /usr/bin/python3 - "$app_id" >"$work/refusals.out" 2>&1 <<'PY' || fail "the stand-in portal took what a portal refuses: $(cat "$work/refusals.out")"
import sys
from gi.repository import Gio, GLib
app_id = sys.argv[1]
portal = ("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
def register(bus, id):
    bus.call_sync(*portal, "org.freedesktop.host.portal.Registry", "Register",
                  GLib.Variant("(sa{sv})", (id, {})), None, 0, -1, None)
def create_session(bus):
    bus.call_sync(*portal, "org.freedesktop.portal.GlobalShortcuts", "CreateSession",
                  GLib.Variant("(a{sv})", ({"handle_token": GLib.Variant("s", "t"),
                                            "session_handle_token": GLib.Variant("s", "t")},)), None, 0, -1, None)
rows = [
    ("its launcher entry's id", True, lambda bus: register(bus, app_id)),
    ("an id of one element", False, lambda bus: register(bus, "brisko")),
    ("an id without a launcher entry", False, lambda bus: register(bus, app_id + "Absent")),
    ("its id after another call", False, lambda bus: (create_session(bus), register(bus, app_id))),
]
failed = False
for name, taken, calls in rows:
    bus = Gio.DBusConnection.new_for_address_sync(
        Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    try:
        calls(bus)
        was_taken = True
    except GLib.Error as error:
        was_taken = False
        print(name, "refused:", error.message)
    if was_taken != taken:
        print(name, "taken" if was_taken else "refused", "against the rule")
        failed = True
sys.exit(1 if failed else 0)
PY
    cat "$work/refusals.out"
fi

# Items are registered as BUS_NAME/PATH; ours is the one whose bus name
# belongs to brisko's process.
bus_pid() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" | awk '/uint32/ { print $2 }'
}
our_item() {
    local entry
    for entry in $(watcher_items | grep -o '"[^"]*/[^"]*"' | tr -d '"'); do
        if [ "$(bus_pid "${entry%%/*}")" = "$brisko_pid" ]; then
            echo "$entry"
            return 0
        fi
    done
    return 1
}
if [ "$has_tray" = 1 ]; then
    echo "== its tray icon is registered"
    await our_item >/dev/null || fail "the tray icon was not registered: $(watcher_items)"
    item=$(our_item)
    item_path=/${item#*/}
else
    echo "== no StatusNotifierWatcher in a bare $compositor session: the tray is not checked"
fi

if [ "$compositor" = sway ]; then
    foot --app-id foot >/dev/null 2>"$work/foot.err" &
    pids+=($!)
elif [ "$compositor" = mutter ]; then
    # The holder copies what it is given: wl-copy, on a compositor without
    # data-control, copies through a surface of its own that takes the
    # focus for a moment, where a user's copy keeps it.
    mkfifo "$work/holder.in"
    GDK_BACKEND=wayland "$here/focus_holder.py" <"$work/holder.in" >"$work/holder.out" 2>"$work/holder.err" &
    pids+=($!)
    exec 7>"$work/holder.in"
else
    GDK_BACKEND=wayland "$here/focus_holder.py" >"$work/holder.out" 2>"$work/holder.err" &
    pids+=($!)
fi
if [ "$compositor" = mutter ]; then
    copies=0
    copy() {
        printf '%s\n' "$1" >&7
        copies=$((copies + 1))
        local i
        for ((i = 0; i < 2000; i++)); do
            grep -qx "copied $copies" "$work/holder.out" && return 0
            sleep 0.005
        done
        fail "holder did not copy '$1'"
    }
else
    copy() { wl-copy -- "$1" >/dev/null 2>&1 </dev/null; }
fi
await has_focus || fail "$native did not get the focus (focused: $(focus_owner))"
if [ "$compositor" = sway ]; then
    # The pointer over foot: X clients now see a stale position.
    swaymsg 'seat seat0 cursor set 100 600' >/dev/null
fi

popup() { xdotool search --all --onlyvisible --pid "$brisko_pid" --name "^$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"; }
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}

# Copies $1, triggers with the native client focused and waits for the
# popup named $2; sets elapsed to the milliseconds from the trigger to the
# popup.
copy_and_trigger() {
    copy "$1"
    local start
    start=$(now_ms)
    trigger
    triggers=$((triggers + 1))
    local i
    for ((i = 0; i < 200; i++)); do
        if tip=$(popup "$2" 2>/dev/null) && [ -n "$tip" ]; then
            elapsed=$(($(now_ms) - start))
            return 0
        fi
        sleep 0.005
    done
    fail "no popup '$2' after $trigger_name (visible: $(xdotool search --onlyvisible --pid "$brisko_pid" getwindowname %@ 2>/dev/null | tr '\n' '|'))"
}

# At the centre of the one screen: window $1's centre within $2 half pixels
# of the screen's, by default one, the rounding of an odd size.
expect_centred() {
    geometry "$1"
    # Twice the distance, in whole pixels.
    local dx=$((2 * wx + ww - 1024)) dy=$((2 * wy + wh - 768)) slack=${2:-1}
    [ "${dx#-}" -le "$slack" ] && [ "${dy#-}" -le "$slack" ] \
        || fail "window $1 (${ww}x${wh} at ($wx, $wy)) is not at the centre of the screen"
}
expect_focus() { has_focus || fail "$native lost the focus (focused: $(focus_owner))"; }

echo "== a copy of 2*3, $trigger_name with $native focused"
copy_and_trigger '2*3' '2*3: 6'
[ "$elapsed" -le 1000 ] || fail "the popup took $elapsed ms"
expect_centred "$tip"
expect_focus

echo "== a newer copy is the one evaluated"
copy_and_trigger '7-2' '7-2: 5'
expect_focus

echo "== the popup goes away by itself"
AWAIT_TIMEOUT=12 await not popup '7-2: 5' >/dev/null || fail "the popup still shows after 12 s"
expect_focus

echo "== a short text shows for 4 s"
# Timed by the X server's map and unmap of the popup, which is the same
# window at every showing.
"$probe" shown "$tip" 15000 >"$work/shown.out" 2>"$work/shown.err" &
shown_pid=$!
pids+=("$shown_pid")
await grep -qx listening "$work/shown.out" || fail "x_probe does not watch the popup"
copy_and_trigger '9-5' '9-5: 4'
wait "$shown_pid" || fail "x_probe saw no showing of the popup"
shown=$(tail -n1 "$work/shown.out")
awk -v ms="$shown" 'BEGIN { exit !(ms >= 3950 && ms <= 4050) }' \
    || fail "the popup showed for $shown ms, not 4000 ± 50 (load $(cut -d' ' -f1 /proc/loadavg))"
echo "popup shown for $shown ms (load $(cut -d' ' -f1 /proc/loadavg))"

if binds "$portal"; then
    echo "== the portal's Activated shows the popup for the clipboard"
    copy '8*8'
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
        org.brisko.test.FakePortal.Activate string:instant >/dev/null || fail "the stand-in portal did not activate"
    triggers=$((triggers + 1))
    await popup '8*8: 64' >/dev/null || fail "no popup after Activated"
    expect_focus
fi

echo "== brisko --instant TEXT"
"$BRISKO" --instant '10/4.0' 2>"$work/text.err" || fail "--instant TEXT: exit status $?"
await popup '10/4.0: 2.5' >/dev/null || fail "no popup for --instant TEXT"
expect_focus

if [ "$has_tray" = 1 ]; then
    echo "== the tray icon evaluates the Wayland clipboard when activated"
    copy '6*7'
    dbus-send --session --type=method_call --dest="${item%%/*}" "$item_path" \
        org.kde.StatusNotifierItem.Activate int32:100 int32:10
    tooltip() {
        dbus-send --session --print-reply --dest="${item%%/*}" "$item_path" \
            org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:ToolTip
    }
    tray_answer() { tooltip | grep -q '"42"'; }
    await tray_answer || fail "after Activate the tooltip is: $(tooltip | tr -s ' \n' ' ')"

    echo "== the tray icon's menu, at the centre of the screen"
    known=$(xdotool search --onlyvisible --pid "$brisko_pid" 2>/dev/null || true)
    dbus-send --session --type=method_call --dest="${item%%/*}" "$item_path" \
        org.kde.StatusNotifierItem.ContextMenu int32:1000 int32:10
    new_window() { xdotool search --onlyvisible --pid "$brisko_pid" 2>/dev/null | grep -vxF "$known"; }
    await new_window >/dev/null || fail "no menu after ContextMenu"
    menu=$(new_window | head -n1)
    expect_centred "$menu"
    # The menu takes the keyboard a moment after it maps (longer under load):
    # an Escape before that goes elsewhere.
    await "$probe" keyboard-grabbed || fail "the menu did not take the keyboard"
    xdotool key Escape
    await not new_window >/dev/null || fail "the menu stays after Escape"
fi

echo "== 20 rounds of $trigger_name"
times=()
for ((round = 1; round <= 20; round++)); do
    copy_and_trigger "$round*3" "$round*3: $((round * 3))"
    times+=("$elapsed")
done
expect_focus
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(printf '%s\n' "$sorted" | sed -n '10p;11p' | awk '{ s += $1 } END { print s / 2 }')
echo "$trigger_name to popup on $compositor, 20 rounds: median $median ms, slowest $(printf '%s\n' "$sorted" | tail -n1) ms (load $(cut -d' ' -f1 /proc/loadavg))"
if [ "$compositor" != sway ]; then
    # Every loss of the focus, however short, is a line of the holder's.
    losses=$(grep -cx inactive "$work/holder.out" || true)
    echo "the focus left $native for a moment $losses times in $triggers triggers"
    [ "$losses" -eq 0 ] || fail "$native lost the focus $losses times in $triggers triggers"
fi
[ -s "$work/instant.err" ] && fail "brisko --instant complained: $(cat "$work/instant.err")"
if binds "$portal"; then
    [ "$(setup_lines)" -eq 0 ] || fail "brisko asks for a trigger that is bound: $(cat "$work/brisko.err")"
else
    [ "$(setup_lines)" -eq 1 ] || fail "not once: $(cat "$work/brisko.err")"
fi

# The other portal kinds: brisko started again with each, only the binding
# looked at.
for portal in "${portals[@]:1}"; do
    kill "$brisko_pid" ${portal_pid:+"$portal_pid"} 2>/dev/null || true
    wait "$brisko_pid" ${portal_pid:+"$portal_pid"} 2>/dev/null || true
    portal_pid=
    start_portal "$portal"
    echo "== brisko starts again, with portal: $portal"
    "$BRISKO" >"$work/brisko.out" 2>"$work/brisko.err" &
    brisko_pid=$!
    pids+=("$brisko_pid")
    expect_portal_outcome "$portal"
done
echo "all passed"
