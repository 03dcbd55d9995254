#!/bin/bash
# `brisko --show`, for a desktop shortcut: the unpinned window hidden behind
# another client comes back visible and with the focus, and the command exits
# 0; with the copy stopped it gives up after about 2 s with exit status 1, and
# its request is not carried out once the copy runs again; with no copy
# running it says so on one line and exits 1.
# Usage: show.sh PATH/TO/brisko [SCREENSHOT_DIR]
TIME_LIMIT=90
. "$(dirname "$0")/session.sh"

# A copy left stopped would ignore the cleanup's polite SIGTERM.
harness_cleanup() { [ -z "${b:-}" ] || kill -CONT "$b" 2>/dev/null; }

# Runs `brisko --show`: its status lands in $status, its standard error in
# $work/show.err, the time it took in $ms. Bounded: a client that waited for
# ever would otherwise hold the test until its time limit.
run_show() {
    local t0
    t0=$(date +%s%N)
    status=0
    timeout 20 "$BRISKO" --show 2>"$work/show.err" || status=$?
    ms=$((($(date +%s%N) - t0) / 1000000))
}

hide_main() {
    focus_xterm
    await not viewable "$w" || fail "the unpinned window did not hide when the xterm was activated"
}

start_focused_brisko

echo "== hidden behind the xterm, --show brings it back with the focus"
hide_main
run_show
[ "$status" -eq 0 ] || fail "--show: exit status $status ($(cat "$work/show.err"))"
await viewable "$w" || fail "--show did not show the hidden window"
await has_focus "$w" || fail "--show showed the window without the focus"
[ -s "$work/show.err" ] && fail "--show said: $(cat "$work/show.err")"
screenshot "$w" show-shown

echo "== a second time, shown already: still 0, the focus stays"
run_show
[ "$status" -eq 0 ] || fail "--show on a shown window: exit status $status ($(cat "$work/show.err"))"
has_focus "$w" || fail "--show on a shown window moved the focus"

echo "== the copy stopped: --show gives up"
hide_main
kill -STOP "$b"
run_show
kill -CONT "$b"
[ "$status" -eq 1 ] || fail "--show to a stopped copy: exit status $status after $ms ms"
[ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "--show to a stopped copy said: '$(cat "$work/show.err")'"
# The client waits 2 s by its own clock; a client that never gave up would
# have been ended by timeout at 20 s.
[ "$ms" -ge 1900 ] && [ "$ms" -lt 8000 ] || fail "--show to a stopped copy took $ms ms, expected about 2000"
echo "gave up after $ms ms: $(cat "$work/show.err")"

echo "== running again, the given-up request is not carried out"
# The channel takes its connections in order: once this later request has
# shown its popup, the one --show gave up on has been judged and its
# command, had it been posted, handled.
pointer 500 400
"$BRISKO" --instant '1+1' 2>"$work/instant.err" || fail "--instant after the stop: exit status $? ($(cat "$work/instant.err"))"
await visible_named "$b" "1+1: 2" >/dev/null || fail "no popup '1+1: 2' after the stop"
viewable "$w" && fail "the request --show gave up on was carried out once the copy ran again"
has_focus "$term" || fail "the xterm lost the focus after the stop"

echo "== and a new --show works"
run_show
[ "$status" -eq 0 ] || fail "--show after the stop: exit status $status ($(cat "$work/show.err"))"
await viewable "$w" || fail "--show after the stop did not show the window"
await has_focus "$w" || fail "--show after the stop showed the window without the focus"

echo "== no copy running"
kill "$b"
await gone "$b" || fail "brisko did not end on SIGTERM"
run_show
[ "$status" -eq 1 ] || fail "--show with no copy running: exit status $status"
[ "$(wc -l <"$work/show.err")" -eq 1 ] || fail "--show with no copy running said: '$(cat "$work/show.err")'"
echo "all passed"
