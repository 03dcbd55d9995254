# Sourced by the brisko desktop tests: a work directory, cleanup of every
# process the test started (also when it fails or runs out of time), a
# failure that shows the logs, and polling.
# Usage: TIME_LIMIT=SECONDS (optional); . harness.sh. Processes to end go in
# pids; a function harness_cleanup, when defined, runs first at the end.
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/brisko-desktop.XXXXXX")
pids=()

cleanup() {
    local status=$? i
    trap - EXIT TERM INT HUP
    if declare -F harness_cleanup >/dev/null; then
        harness_cleanup || true
    fi
    # Newest first: the X server goes last, after its clients.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    # A brisko that ignored the polite request must not outlive the test.
    sleep 0.2
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -9 "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -n "${KEEP_LOGS:-}" ]; then
        echo "logs kept in $work" >&2
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'echo "FAIL: interrupted" >&2; exit 124' TERM INT HUP

fail() {
    echo "FAIL: $*" >&2
    local f
    for f in "$work"/*.err; do
        [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; tail -n 20 "$f" >&2; }
    done
    exit 1
}

# A hard limit against hangs: the watchdog ends the test, and its trap the rest.
(
    # Its sleep must not hold the test's output open after the test ends.
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "${TIME_LIMIT:-90}" </dev/null >/dev/null 2>&1 &
    nap=$!
    wait "$nap"
    echo "FAIL: time limit of ${TIME_LIMIT:-90} s reached" >&2
    kill -TERM $$ 2>/dev/null
) &
pids+=($!)

# Polls for up to $AWAIT_TIMEOUT (10) seconds until the command succeeds.
await() {
    local i n=$((${AWAIT_TIMEOUT:-10} * 10))
    for ((i = 0; i < n; i++)); do
        if "$@" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

