#!/bin/bash
# The trigger key on a real X server: F10 sent through XTEST while xterm has
# the focus reaches the hooked probe, also with NumLock on; a second hook
# finds F10 taken, says so once, still works through the local channel and
# takes F10 as soon as its holder lets go; an unhooked key is free for the
# next program.
# Needs Xvfb, openbox, xterm, xdotool, xprop and xwininfo (x11-utils), xset
# (x11-xserver-utils).
# Usage: vigil_key.sh PATH/TO/vigil_key_probe
set -euo pipefail
probe=$1
work=$(mktemp -d)
pids=()
cleanup() {
    local i
    # Newest first: the X server goes last, after its clients.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls for up to 10 s until the command succeeds.
await() {
    local i
    for i in $(seq 100); do
        if "$@" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# -displayfd: the server picks a free display and reports it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# Under the sanitizers: the session bus library that Qt's xcb platform loads
# keeps a buffer to the end; our own leaks are still reported.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# Ready once it says it can activate windows.
wm_ready() { xprop -root _NET_SUPPORTED | grep _NET_ACTIVE_WINDOW >/dev/null; }
await wm_ready || fail "openbox did not start"

xterm -name vigilfocus -e sleep 600 &
pids+=($!)
await xdotool search --onlyvisible --classname vigilfocus >/dev/null \
    || fail "xterm did not map: $(xwininfo -root -tree | grep -i xterm)"
term=$(xdotool search --onlyvisible --classname vigilfocus | head -n1)
xdotool windowactivate --sync "$term" || fail "xterm cannot be activated"
[ "$(xdotool getwindowfocus)" = "$term" ] || fail "xterm has not the focus"

# Each probe gets its own run-time directory, so that its channel is its own.
# Starts probe NAME [ARG], waits for its first line; its pid lands in $started.
start_probe() {
    local name=$1
    shift
    mkdir -m 700 "$work/$name.run"
    XDG_RUNTIME_DIR="$work/$name.run" "$probe" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    started=$!
    pids+=("$started")
    await grep -q hooked "$work/$name.out" || fail "$name: not hooked: $(cat "$work/$name.err")"
}

# Waits for the probe to end and checks it got the command.
expect_command() {
    local name=$1 pid=$2
    wait "$pid" || fail "$name: exit status $? ($(cat "$work/$name.err"))"
    grep -qx "command 102" "$work/$name.out" || fail "$name: no command 102"
}

echo "== F10 while another client has the focus"
start_probe first
grep -q "cannot be grabbed" "$work/first.err" && fail "first: $(cat "$work/first.err")"
xdotool key F10
expect_command first "$started"
[ "$(xdotool getwindowfocus)" = "$term" ] || fail "the focused client lost the focus"

echo "== F10 with NumLock on"
xdotool key Num_Lock
xset q | grep "Num Lock: *on" >/dev/null || fail "NumLock did not turn on"
start_probe numlock
xdotool key F10
expect_command numlock "$started"
xdotool key Num_Lock

echo "== F10 already taken: the channel still works"
start_probe holder
holder=$started
start_probe second
second=$started
grep -q "F10 cannot be grabbed (taken by another program)" "$work/second.err" \
    || fail "second: no word on the taken key: $(cat "$work/second.err")"
XDG_RUNTIME_DIR="$work/second.run" "$probe" --send || fail "--send to the second probe failed"
expect_command second "$second"
xdotool key F10
expect_command holder "$holder"

echo "== F10 taken as soon as its holder lets go"
start_probe keeper
keeper=$started
start_probe waiter
waiter=$started
kill "$keeper"
wait "$keeper" 2>/dev/null || true
# Until the retry finds the key free, presses go to the focused xterm.
taken() { xdotool key F10; sleep 0.3; grep -qx "command 102" "$work/waiter.out"; }
start=$(date +%s)
for i in $(seq 25); do
    taken && break
done
expect_command waiter "$waiter"
echo "taken back after $(($(date +%s) - start)) s"
[ "$(grep -c "cannot be grabbed" "$work/waiter.err")" -eq 1 ] \
    || fail "waiter: the taken key is not told exactly once: $(cat "$work/waiter.err")"

echo "== unhooking frees F10"
start_probe released --unhook
await grep -q unhooked "$work/released.out" || fail "released: not unhooked"
start_probe after
grep -q "cannot be grabbed" "$work/after.err" && fail "after: $(cat "$work/after.err")"
xdotool key F10
expect_command after "$started"

echo "== nothing listening"
if XDG_RUNTIME_DIR="$work/after.run" "$probe" --send 2>"$work/send.err"; then
    fail "--send succeeded with nothing listening"
fi
grep -q "not running" "$work/send.err" || fail "--send: $(cat "$work/send.err")"
echo "all passed"
