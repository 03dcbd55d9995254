#!/bin/bash
# With no display to show the window on (none set, or one where no server
# listens), brisko says so in one line and exits 1, never aborting.
# Usage: no_display.sh PATH/TO/brisko
set -euo pipefail
brisko=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/brisko-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
mkdir -m 700 "$work/run"
# An abort would leave status 134 and, with cores allowed, a core file.
ulimit -c 0

# Runs brisko under the environment given ($1 names the case) and checks the
# status and the single line on standard error.
expect_refusal() {
    local name=$1 status=0
    shift
    (cd "$work" && env "$@" XDG_RUNTIME_DIR="$work/run" timeout 20 "$brisko" \
        >"$work/$name.out" 2>"$work/$name.err") || status=$?
    [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1 ($(cat "$work/$name.err"))"
    [ "$(wc -l <"$work/$name.err")" -eq 1 ] || fail "$name: standard error is not one line: $(cat "$work/$name.err")"
    [ -s "$work/$name.out" ] && fail "$name: wrote to standard output: $(cat "$work/$name.out")"
    echo "$name: $(cat "$work/$name.err")"
}

echo "== no DISPLAY, no Wayland socket"
expect_refusal unset -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=

echo "== DISPLAY names a display with no server"
free=
for n in $(seq 900 999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        free=$n
        break
    fi
done
[ -n "$free" ] || fail "no unused display number"
expect_refusal dead -u WAYLAND_DISPLAY QT_QPA_PLATFORM= DISPLAY=":$free"
echo "all passed"
