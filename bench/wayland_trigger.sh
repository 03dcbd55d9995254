#!/bin/bash
# The trigger's latency in a Wayland session: sway headless with XWayland,
# foot focused, brisko running through XWayland, and sway's key bindings
# F10 `brisko --instant` (the clipboard, read from the compositor) and F9
# `brisko --instant 6*7` (no clipboard at all), each wrapped so that the
# bound command's start is stamped. Measured from that start to the popup's
# MapNotify, ROUNDS (40) rounds of each in turn, on a quiet machine and
# again beside two CPU-bound loops; the load average is shown beside each
# figure. With OTHER_BRISKO (the brisko launcher of another build, say the
# one before a change), F8 runs `OTHER_BRISKO --instant` as a third row.
#
# Usage: bench/wayland_trigger.sh [BUILD_DIR [OTHER_BRISKO]]
# BUILD_DIR (build-bench) is configured as a Release build when it is new.
# Needs sway, xwayland, foot, wl-clipboard, wtype, dbus-x11 and xdotool. sway
# refuses to run as root: as root, the bench runs itself as the unprivileged
# user of the Wayland desktop test.
set -euo pipefail
test_user=brisko-wayland-test
rounds=${ROUNDS:-40}

if [ "${1:-}" != --session ]; then
    root=$(cd "$(dirname "$0")/.." && pwd)
    build=$(readlink -f "${1:-"$root/build-bench"}")
    other=${2:+$(readlink -f "$2")}
    for tool in sway Xwayland foot wl-copy wtype dbus-launch xdotool swaymsg; do
        command -v "$tool" >/dev/null || { echo "wayland_trigger.sh: $tool is missing" >&2; exit 1; }
    done
    [ -f "$build/CMakeCache.txt" ] \
        || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" --target brisko brisko_wayland_trigger -j "$(nproc)" >/dev/null
    # The programs go where the session's user can run them: brisko finds
    # its window program at ../libexec/brisko.
    stage=$(mktemp -d /tmp/brisko-wayland-bench.XXXXXX)
    trap 'rm -rf "$stage"' EXIT
    mkdir "$stage/bin" "$stage/libexec" "$stage/other"
    cp "$0" "$stage/bin/wayland_trigger.sh"
    cp "$build/app/brisko" "$stage/bin/brisko"
    cp "$build/libexec/brisko" "$stage/libexec/brisko"
    cp "$build/bench/brisko_wayland_trigger" "$stage/bin/"
    [ -z "$other" ] || cp "$other" "$stage/other/brisko"
    chmod -R a+rX "$stage"
    args=(--session "$stage" "$rounds")
    if [ "$(id -u)" -eq 0 ]; then
        id "$test_user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$test_user"
        runuser -u "$test_user" -- env -i PATH="$PATH" HOME="/home/$test_user" LANG="${LANG:-C.UTF-8}" \
            "$stage/bin/wayland_trigger.sh" "${args[@]}"
    else
        "$stage/bin/wayland_trigger.sh" "${args[@]}"
    fi
    exit
fi

stage=$2
rounds=$3
probe=$stage/bin/brisko_wayland_trigger
work=$(mktemp -d)
helpers=()
cleanup() {
    local i
    for ((i = ${#helpers[@]} - 1; i >= 0; i--)); do
        kill "${helpers[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
await() { # TRIES COMMAND...: every 50 ms until it succeeds
    local i n=$1
    shift
    for ((i = 0; i < n; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "wayland_trigger.sh: gave up waiting for: $*" >&2
    return 1
}

export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
eval "$(dbus-launch --sh-syntax)"
helpers+=("$DBUS_SESSION_BUS_PID")
stamped="$probe stamp $work/stamp"
{
    echo "output HEADLESS-1 resolution 1024x768 position 0 0"
    echo "bindsym F10 exec $stamped $stage/bin/brisko --instant 2>>$work/instant.err"
    echo "bindsym F9 exec $stamped $stage/bin/brisko --instant '6*7' 2>>$work/instant.err"
    [ ! -x "$stage/other/brisko" ] \
        || echo "bindsym F8 exec $stamped $stage/other/brisko --instant 2>>$work/instant.err"
} >"$work/sway.config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
helpers+=($!)
sway_ipc() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock"; }
await 200 sway_ipc
export WAYLAND_DISPLAY=wayland-1
SWAYSOCK=$(sway_ipc | head -n1)
export SWAYSOCK
swaymsg exec "echo \$DISPLAY >$work/display" >/dev/null
await 200 test -s "$work/display"
DISPLAY=$(cat "$work/display")
export DISPLAY
await 200 xdotool getmouselocation

"$stage/bin/brisko" >"$work/brisko.out" 2>"$work/brisko.err" &
brisko_pid=$!
helpers+=("$brisko_pid")
await 400 xdotool search --all --onlyvisible --pid "$brisko_pid" --name '^Calculator$'
foot --app-id foot >/dev/null 2>&1 &
helpers+=($!)
focused_foot() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def focused(n):
    return (n.get("focused") and n.get("app_id") == "foot") \
        or any(focused(c) for c in n.get("nodes", []) + n.get("floating_nodes", []))
sys.exit(0 if focused(json.load(sys.stdin)) else 1)'
}
await 200 focused_foot

modes=(clipboard=F10 text=F9)
[ ! -x "$stage/other/brisko" ] || modes+=(other=F8)

load() { cut -d' ' -f1 /proc/loadavg; }
report() { # TITLE
    local before after out
    before=$(load)
    out=$("$probe" run "$rounds" "$work/stamp" "${modes[@]}")
    after=$(load)
    echo
    echo "$1 (load $before -> $after, $(nproc) CPUs; ms, median of $rounds)"
    awk '
        { median[$1] = $3; p95[$1] = $5; key[$1] = $7; order[NR] = $1 }
        END {
            for (i = 1; i <= NR; i++) {
                n = order[i]
                printf "  %-10s bound command to popup %6.1f  p95 %6.1f   key to popup %6.1f\n", n, median[n], p95[n], key[n]
            }
            printf "  clipboard / text: %.2f\n", median["clipboard"] / median["text"]
        }' <<<"$out"
}

echo "brisko --instant in sway (headless, XWayland), from the bound command's start to the popup mapped"
report "quiet"
spinners=()
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    spinners+=($!)
    helpers+=($!)
done
report "two CPU-bound loops"
kill "${spinners[@]}" 2>/dev/null || true
if [ -s "$work/instant.err" ]; then
    echo "brisko --instant said:" >&2
    sort "$work/instant.err" | uniq -c >&2
fi
