#!/bin/bash
# Tests of the Wayland clipboard read through data-control, run in Wayland
# sessions of their own: sway headless (no XWayland, no bar), and kwin
# --virtual where it is installed, with wl-copy to make the copies and
# BRISKO_FAKE_WAYLAND_OWNER naming the fake owner. Qt's run offscreen.
# Usage: data_control.sh PATH/TO/fake_wayland_owner PATH/TO/TESTS [ARG...]
# Needs sway and wl-clipboard, for kwin kwin-wayland and dbus-x11. sway
# refuses to run as root: as root, the test runs itself as the unprivileged
# user of the Wayland desktop test.
set -euo pipefail
TIME_LIMIT=${TIME_LIMIT:-90}
export TIME_LIMIT
test_user=brisko-wayland-test
harness="$(dirname "$0")/../desktop/harness.sh"

if [ "$(id -u)" -eq 0 ]; then
    id "$test_user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$test_user"
    # The build tree may sit where that user cannot look (under /root).
    stage=$(mktemp -d /tmp/brisko-data-control-stage.XXXXXX)
    trap 'rm -rf "$stage"' EXIT
    mkdir "$stage/vigil" "$stage/desktop"
    cp "$0" "$stage/vigil/"
    cp "$harness" "$stage/desktop/"
    cp "$1" "$stage/vigil/fake_wayland_owner"
    cp "$2" "$stage/vigil/tests"
    chmod -R a+rX "$stage"
    status=0
    runuser -u "$test_user" -- env -i PATH="$PATH" HOME="/home/$test_user" LANG="${LANG:-C.UTF-8}" \
        TIME_LIMIT="$TIME_LIMIT" KEEP_LOGS="${KEEP_LOGS:-}" "$stage/vigil/data_control.sh" \
        "$stage/vigil/fake_wayland_owner" "$stage/vigil/tests" "${@:3}" || status=$?
    exit "$status"
fi

owner=$(readlink -f "$1")
tests=$(readlink -f "$2")
args=("${@:3}")
. "$harness"

# Each compositor gets a run-time directory and WAYLAND_DISPLAY of its own.
session() { # NAME
    export XDG_RUNTIME_DIR="$work/$1"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export WAYLAND_DISPLAY=wayland-1
}
socket_up() { [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; }
run_tests() { # COMPOSITOR
    echo "== on $1"
    BRISKO_FAKE_WAYLAND_OWNER="$owner" QT_QPA_PLATFORM=offscreen "$tests" "${args[@]}" \
        || fail "the data-control tests failed on $1"
}
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

session sway
cat >"$work/sway.config" <<CONFIG
output HEADLESS-1 resolution 1024x768 position 0 0
xwayland disable
CONFIG
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
pids+=($!)
await socket_up || fail "sway did not start: $(tail -n 5 "$work/sway.log")"
run_tests sway

# kwin offers data-control too. The installed kwin_wayland carries a file
# capability that an unprivileged user cannot exec; a plain copy runs.
if command -v kwin_wayland >/dev/null && command -v dbus-launch >/dev/null; then
    session kwin
    eval "$(dbus-launch --sh-syntax)"
    pids+=("$DBUS_SESSION_BUS_PID")
    cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
    "$work/kwin_wayland" --virtual --no-lockscreen --width 1024 --height 768 --socket "$WAYLAND_DISPLAY" \
        >"$work/kwin.log" 2>&1 &
    pids+=($!)
    await socket_up || fail "kwin did not start: $(tail -n 5 "$work/kwin.log")"
    run_tests kwin
fi
