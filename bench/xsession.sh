# Sourced by the bench scripts: a private X server on a free display with
# openbox, a session bus when dbus-daemon is installed, and trayer as the tray
# host when it is installed; a private HOME and run-time directory; all of it
# ended when the script ends. Sets work, helpers (more processes to end) and
# tray_note. With XSESSION_BARE=1 only the X server and the directories.
# start_brisko BINARY starts it there, waits for its window and sets
# brisko_pid.
work=$(mktemp -d)
helpers=()
cleanup() {
    local pid
    for pid in "${helpers[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A private X server on a free display, its window manager and tray host.
Xvfb -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 3>"$work/display" >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
export DISPLAY=":$(cat "$work/display")"
mkdir -m 700 "$work/run" "$work/home"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME WAYLAND_DISPLAY
# GTK programs would look for the accessibility bus, Qt ones do not.
export NO_AT_BRIDGE=1
tray_note="no tray host"
if [ "${XSESSION_BARE:-0}" = 1 ]; then
    return 0
fi
if command -v dbus-daemon >/dev/null; then
    { read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS
    helpers+=("$bus_pid")
fi
openbox >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done
tray_note="no tray host (trayer not installed)"
if command -v trayer >/dev/null; then
    trayer --edge top --align right --widthtype request >/dev/null 2>&1 &
    helpers+=($!)
    tray_note="tray host: trayer"
    sleep 0.5
fi


start_brisko() {
    "$1" >/dev/null 2>&1 &
    brisko_pid=$!
    helpers+=("$brisko_pid")
    for _ in $(seq 200); do
        xdotool search --all --onlyvisible --pid "$brisko_pid" --name '^Calculator$' >/dev/null 2>&1 && break
        sleep 0.05
    done
}
