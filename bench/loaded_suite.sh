#!/bin/bash
# The test suite on a small, busy machine: ctest pinned to two cores while two
# CPU-bound loops run on the same cores, several runs in a row. Prints each
# run's result, its failed tests and the load average; exits 1 when any run
# failed. Run by hand (it takes a while), after a build of the tests:
#   bench/loaded_suite.sh [BUILD_DIR [RUNS]]
# BRISKO_LOADED_CPUS chooses the cores (0,1); extra arguments for ctest go in
# BRISKO_CTEST_ARGS (for instance "-L desktop").
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cpus=${BRISKO_LOADED_CPUS:-0,1}
[ -f "$build/CTestTestfile.cmake" ] || { echo "no tests in $build: build it first" >&2; exit 2; }
logs=$(mktemp -d "${TMPDIR:-/tmp}/brisko-loaded.XXXXXX")

hogs=()
stop_hogs() {
    local pid
    for pid in "${hogs[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop_hogs EXIT
for _ in 1 2; do
    taskset -c "$cpus" bash -c 'while :; do :; done' &
    hogs+=($!)
done

failed_runs=0
for ((run = 1; run <= runs; run++)); do
    start=$(date +%s)
    status=0
    # shellcheck disable=SC2086
    taskset -c "$cpus" ctest --test-dir "$build" -j2 --output-on-failure ${BRISKO_CTEST_ARGS:-} \
        >"$logs/run-$run.log" 2>&1 || status=$?
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    summary=$(grep -E '^[0-9]+% tests passed' "$logs/run-$run.log" || echo "no summary")
    echo "run $run of $runs: $summary, $(($(date +%s) - start)) s, load average $load"
    if [ "$status" -ne 0 ]; then
        failed_runs=$((failed_runs + 1))
        sed -n '/The following tests FAILED/,$p' "$logs/run-$run.log" | grep -E '^\s+[0-9]+ - ' || true
    fi
done
echo "logs in $logs"
[ "$failed_runs" -eq 0 ]
