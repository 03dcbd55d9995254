#!/bin/bash
# brisko-search in a Wayland session (sway, headless): activating an answer
# puts the result on the Wayland clipboard through wl-copy, read back with
# wl-paste, with no X display to fall back on.
# Usage: search_wayland.sh PATH/TO/brisko-search
# Needs sway, wl-clipboard, dbus-daemon and gdbus. sway refuses to run as
# root: as root, the test runs itself as the unprivileged user that the
# Wayland desktop test uses.
set -euo pipefail
TIME_LIMIT=${TIME_LIMIT:-60}
export TIME_LIMIT
test_user=brisko-wayland-test

if [ "$(id -u)" -eq 0 ]; then
    id "$test_user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$test_user"
    # The build tree may sit where that user cannot look (under /root).
    stage=$(mktemp -d /tmp/brisko-search-stage.XXXXXX)
    trap 'rm -rf "$stage"' EXIT
    cp "$0" "$(dirname "$0")/../desktop/harness.sh" "$1" "$stage/"
    chmod 755 "$stage" "$stage"/*
    status=0
    runuser -u "$test_user" -- env -i PATH="$PATH" HOME="/home/$test_user" LANG="${LANG:-C.UTF-8}" \
        TIME_LIMIT="$TIME_LIMIT" KEEP_LOGS="${KEEP_LOGS:-}" BRISKO_HARNESS="$stage/harness.sh" \
        "$stage/$(basename "$0")" "$stage/$(basename "$1")" || status=$?
    exit "$status"
fi

service_program=$(readlink -f "$1")
. "${BRISKO_HARNESS:-$(dirname "$0")/../desktop/harness.sh}"

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK XAUTHORITY

# sway on its headless back end, without XWayland: the copy can only go
# the Wayland way.
printf 'output HEADLESS-1 resolution 1024x768\nxwayland disable\n' >"$work/sway.config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$work/sway.config" >"$work/sway.err" 2>&1 &
pids+=($!)
sway_ipc() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null; }
await sway_ipc || fail "sway did not start"
export WAYLAND_DISPLAY=wayland-1

# A session bus that starts this brisko-search; it inherits the session's
# WAYLAND_DISPLAY and XDG_RUNTIME_DIR, as D-Bus activation in a desktop does.
mkdir "$work/services"
printf '[D-BUS Service]\nName=org.brisko.Search\nExec=%s\n' "$service_program" \
    >"$work/services/org.brisko.Search.service"
cat >"$work/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$work</listen><servicedir>$work/services</servicedir>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.err" &
pids+=($!)
await test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
service=(--session --dest org.brisko.Search --object-path /org/brisko/Search)

pasted_is() { [ "$(timeout 2 wl-paste -n 2>/dev/null)" = "$1" ]; }

echo "== KRunner's default action copies through wl-copy"
match=$(gdbus call "${service[@]}" --method org.kde.krunner1.Match "'2*21'")
[[ $match == *"'2*21: 42'"* ]] || fail "Match '2*21' answered $match"
gdbus call "${service[@]}" --method org.kde.krunner1.Run "'value 1 42\n2*21'" "''" >/dev/null
await pasted_is 42 || fail "the Wayland clipboard holds '$(timeout 2 wl-paste -n 2>&1)', not 42"

echo "== the shell's activation, a newer copy in its place"
gdbus call "${service[@]}" --method org.gnome.Shell.SearchProvider2.ActivateResult \
    "'value 3 1\n1 < 2'" "['1', '<', '2']" 0 >/dev/null
await pasted_is true || fail "the Wayland clipboard holds '$(timeout 2 wl-paste -n 2>&1)', not true"
# The copy's server goes with the compositor at the end.
echo "all passed"
