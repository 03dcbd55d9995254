#!/bin/sh
# Runs the libFuzzer target for SECONDS (default 60). Exits non-zero when
# the run finds a crash, timeout, leak or out-of-memory.
set -eu

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-fuzz

if [ ! -x "$build/fuzz/brisko_fuzz" ]; then
    CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" \
        -DBRISKO_FUZZ=ON -DBUILD_TESTING=OFF -DBRISKO_BENCH=OFF
fi
# Always rebuild: a stale binary would fuzz yesterday's engine.
cmake --build "$build" --target brisko_fuzz -j"$(nproc)"

corpus=$here/corpus-run
artifacts=$here/artifacts
mkdir -p "$corpus" "$artifacts"

# New inputs go to the first directory; the seeds are read only.
exec "$build/fuzz/brisko_fuzz" "$corpus" "$here/seeds" \
    -dict="$here/brisko.dict" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$artifacts/" -print_final_stats=1
