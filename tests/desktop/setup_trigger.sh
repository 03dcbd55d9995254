#!/bin/bash
# brisko --setup-trigger in real sessions of the compositors it binds keys
# in, with the user's configuration left as it was.
# - sway headless: after `brisko --setup-trigger F10`, F10 typed through
#   wtype makes sway run this brisko with --instant, which hands the copy
#   made with wl-copy to the running copy (a recorder here, on the trigger
#   channel); the configuration's own binding of another key still works; a
#   key the configuration binds is refused; set up again it stays one
#   binding; after --remove, F10 does nothing and sway has no binding of it.
# - i3 on Xvfb, which takes bindings only from its file: a key its
#   configuration binds is refused, a free one gets the line to add.
# Usage: setup_trigger.sh PATH/TO/brisko
# Needs sway, wl-clipboard, wtype, Xvfb, i3 and python3. sway refuses to run
# as root: as root, the test runs itself as an unprivileged user of its own,
# not the Wayland test's, whose cleanup ends all of its user's wl-copy.
set -euo pipefail
TIME_LIMIT=${TIME_LIMIT:-90}
export TIME_LIMIT
test_user=brisko-trigger-test

if [ "$(id -u)" -eq 0 ]; then
    id "$test_user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$test_user"
    # The build tree may sit where that user cannot look (under /root).
    stage=$(mktemp -d /tmp/brisko-setup-trigger-stage.XXXXXX)
    trap 'rm -rf "$stage"' EXIT
    cp "$0" "$(dirname "$0")/harness.sh" "$stage/"
    mkdir "$stage/bin"
    cp "$1" "$stage/bin/brisko"
    chmod 755 "$stage" "$stage/bin" "$stage/setup_trigger.sh" "$stage/harness.sh" "$stage/bin/brisko"
    status=0
    runuser -u "$test_user" -- env -i PATH="$PATH" HOME="/home/$test_user" LANG="${LANG:-C.UTF-8}" \
        TIME_LIMIT="$TIME_LIMIT" KEEP_LOGS="${KEEP_LOGS:-}" "$stage/setup_trigger.sh" "$stage/bin/brisko" || status=$?
    exit "$status"
fi

BRISKO=$(readlink -f "$1")
. "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

not() { ! "$@"; }

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK I3SOCK HYPRLAND_INSTANCE_SIGNATURE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP

# The running copy's end of the trigger channel: every request it takes
# becomes one line of the log, as "text N" and the text, or "instant".
cat >"$work/recorder.py" <<'EOF'
import os, socket, sys
path, log = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(8)
open(log + ".ready", "w").close()
while True:
    conn, _ = server.accept()
    data = b""
    while b"\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    header, _, rest = data.partition(b"\n")
    words = header.split()
    if words[:1] == [b"text"] and len(words) == 2:
        while len(rest) < int(words[1]):
            chunk = conn.recv(4096)
            if not chunk:
                break
            rest += chunk
        line = header + b" " + rest
    else:
        line = header
    conn.sendall(b"ok\n")
    conn.close()
    with open(log, "ab") as f:
        f.write(line + b"\n")
EOF
python3 "$work/recorder.py" "$XDG_RUNTIME_DIR/brisko-trigger" "$work/requests" 2>"$work/recorder.err" &
pids+=($!)
await test -e "$work/requests.ready" || fail "the recorder did not start"

requested() { grep -qxF "$1" "$work/requests" 2>/dev/null; }

clipboard_holds() { [ "$(wl-paste --no-newline 2>/dev/null)" = "$1" ]; }

# Copies $1 for the session with a wl-copy of our own, which serves it
# until the next copy takes its place.
copy() {
    wl-copy --foreground -- "$1" >/dev/null 2>>"$work/wl-copy.err" </dev/null &
    pids+=($!)
    await clipboard_holds "$1" || fail "wl-copy did not copy $1"
}

echo "== sway"
cat >"$work/sway.config" <<EOF
output HEADLESS-1 resolution 1024x768 position 0 0
set \$mod Mod4
bindsym \$mod+Return exec foot
bindsym F9 exec touch "$work/f9"
EOF
cp "$work/sway.config" "$work/sway.config.before"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
pids+=($!)
sway_ipc() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null; }
await sway_ipc || fail "sway did not start: $(tail -n 5 "$work/sway.log")"
export WAYLAND_DISPLAY=wayland-1
SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1)
export SWAYSOCK
await swaymsg -t get_version >/dev/null || fail "sway does not answer"

# F9, the configuration's own binding, still runs its command.
f9_works() {
    rm -f "$work/f9"
    wtype -k F9
    await test -e "$work/f9"
}

echo "-- set up on F10"
"$BRISKO" --setup-trigger F10 >"$work/setup.out" 2>"$work/setup.err" || fail "--setup-trigger F10: status $?"
grep -q "^sway: F10 runs $BRISKO --instant now" "$work/setup.out" || fail "it said: $(cat "$work/setup.out")"
grep -qxF "bindsym F10 exec $BRISKO --instant" "$work/setup.out" || fail "no line for the file: $(cat "$work/setup.out")"
copy '2*3'
wtype -k F10
await requested "text 3 2*3" || fail "F10 did not run brisko --instant (requests: $(cat "$work/requests" 2>/dev/null))"
f9_works || fail "F9, bound in the configuration, no longer works"

echo "-- keys the configuration binds are refused"
for key in Super+Return F9; do
    status=0
    "$BRISKO" --setup-trigger "$key" >"$work/taken.out" 2>"$work/taken.err" || status=$?
    [ "$status" -eq 1 ] || fail "--setup-trigger $key: status $status, not 1"
    grep -q "bound already" "$work/taken.err" || fail "--setup-trigger $key said: $(cat "$work/taken.err")"
done
f9_works || fail "F9 does not work after the refusal"

echo "-- set up again: still one binding"
"$BRISKO" --setup-trigger F10 >"$work/again.out" 2>"$work/again.err" || fail "set up again: status $?"
copy '4*5'
wtype -k F10
await requested "text 3 4*5" || fail "F10 did not run brisko --instant after the second set-up"
[ "$(grep -cxF "text 3 4*5" "$work/requests")" -eq 1 ] || fail "one F10 made $(grep -cxF "text 3 4*5" "$work/requests") requests"

echo "-- --remove"
"$BRISKO" --setup-trigger --remove >"$work/remove.out" 2>"$work/remove.err" || fail "--remove: status $?"
grep -q "^sway: F10 no longer runs" "$work/remove.out" || fail "--remove said: $(cat "$work/remove.out")"
copy '7*7'
wtype -k F10
# sway takes F9 after F10, and would have started F10's command first.
f9_works || fail "F9 does not work after --remove"
requested "text 3 7*7" && fail "F10 still runs brisko --instant after --remove"
status=0
swaymsg -- unbindsym F10 >"$work/unbind.out" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q "Could not find binding" "$work/unbind.out" \
    || fail "sway still had F10 bound after --remove: $(cat "$work/unbind.out")"
cmp -s "$work/sway.config" "$work/sway.config.before" || fail "sway's configuration file was changed"
unset WAYLAND_DISPLAY SWAYSOCK

echo "== i3"
cat >"$work/i3.config" <<'EOF'
set $mod Mod1
bindsym $mod+Return exec xterm
EOF
cp "$work/i3.config" "$work/i3.config.before"
# -displayfd: the server picks a free display and reports it once it is ready.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
await test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")
i3 -c "$work/i3.config" >"$work/i3.log" 2>&1 &
pids+=($!)
await i3-msg -t get_version >/dev/null || fail "i3 did not start: $(tail -n 5 "$work/i3.log")"
I3SOCK=$(i3 --get-socketpath)
export I3SOCK
status=0
"$BRISKO" --setup-trigger Alt+Return >"$work/i3-taken.out" 2>"$work/i3-taken.err" || status=$?
[ "$status" -eq 1 ] && grep -q "bound already in $work/i3.config, line 2" "$work/i3-taken.err" \
    || fail "i3: Alt+Return: status $status: $(cat "$work/i3-taken.err")"
status=0
"$BRISKO" --setup-trigger Super+F10 >"$work/i3-free.out" 2>"$work/i3-free.err" || status=$?
[ "$status" -eq 1 ] && grep -qxF "bindsym Mod4+F10 exec $BRISKO --instant" "$work/i3-free.out" \
    || fail "i3: Super+F10: status $status: $(cat "$work/i3-free.out" "$work/i3-free.err")"
cmp -s "$work/i3.config" "$work/i3.config.before" || fail "i3's configuration file was changed"
echo "all passed"
