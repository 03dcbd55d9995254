#!/bin/bash
# The README's first command, as a newcomer runs it: on a fresh clone of the
# commit under test, in an X session, it builds and starts Brisko itself (not
# the command-line evaluator): the window "Calculator" shows and the tray
# icon docks. The command is read from the README's Quick start, so the test
# follows the README rather than a copy of its steps.
# Usage: readme_start.sh PATH/TO/brisko SCREENSHOT_DIR SOURCE_DIR
# Exits 77 (skipped) when the source is not a git checkout.
TIME_LIMIT=1200
src=$3
git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
. "$(dirname "$0")/session.sh"

# The first line of the first sh block under "## Quick start", without its comment.
command=$(awk '/^## Quick start/ { quick = 1; next }
               /^## / { quick = 0 }
               quick && /^```sh/ { block = 1; next }
               block { sub(/[ \t]*#.*/, ""); print; exit }' "$src/README.md")
[ -n "$command" ] || fail "no command in the README's Quick start"
echo "== the README's first command: $command"

commit=$(git -C "$src" rev-parse HEAD)
git clone -q "$src" "$work/clone" || fail "git clone of $src failed"
git -C "$work/clone" checkout -q --detach "$commit" || fail "checkout of $commit failed"
echo "fresh clone of $commit"

# The command keeps the terminal until Brisko ends; what it becomes in the
# end is the window program, found by its window (the session is ours alone).
(cd "$work/clone" && exec bash -c "$command") >"$work/start.out" 2>"$work/start.err" </dev/null &
starter=$!
pids+=("$starter")

calculator() { xretry xdotool search --onlyvisible --name '^Calculator$' | sed -n 1p; }
# The build takes minutes on a small machine: wait while it runs.
shown_or_ended() { [ -n "$(calculator)" ] || gone "$starter"; }
AWAIT_TIMEOUT=1100 await shown_or_ended || fail "the command neither showed a window nor ended"
grep -q "brisko-eval:" "$work/start.err" && fail "the command fell back to the evaluator"
w=$(calculator)
[ -n "$w" ] || fail "the command ended without showing Brisko: $(tail -n 5 "$work/start.err")"
b=$(xdotool getwindowpid "$w")
pids+=("$b")
program=$(readlink "/proc/$b/exe")
[ "$program" = "$work/clone/build/libexec/brisko" ] || fail "the window belongs to $program, not the clone's build"
await docked "$b" || fail "the tray icon did not dock in trayer"
echo "the window 'Calculator' shows and the tray icon docked"
kill "$b"
await gone "$b" || fail "Brisko did not end on SIGTERM"
echo "all passed"
