#!/bin/sh
# Builds brisko_bench (Release) and prints the engine's figures beside the
# byte-scan baseline and the integer-only evaluator.
# Usage: bench/run.sh [BUILD_DIR] [benchmark options...]
# Without options each benchmark runs nine times, the runs of all of them
# shuffled together, and the median is shown: on a shared machine a run
# wanders by 10% or more, and the speed of the whole machine changes by
# half between minutes, so the two sides of a ratio are timed side by side.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
[ $# -gt 0 ] && shift

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target brisko_bench -j4 >/dev/null

json="$build/bench-result.json"
[ $# -eq 0 ] && set -- --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
"$build/bench/brisko_bench" --benchmark_out="$json" --benchmark_out_format=json "$@"

python3 - "$json" <<'PY'
import json, sys

with open(sys.argv[1]) as f:
    doc = json.load(f)

# With --benchmark_repetitions the median stands for each benchmark.
runs = {}
for b in doc["benchmarks"]:
    name = b.get("run_name", b["name"])
    if b.get("aggregate_name") == "median" or (b.get("run_type") == "iteration" and name not in runs):
        runs[name] = b

def ns_per_expr(name):
    return 1e9 / runs[name]["items_per_second"]

def mb_per_s(name):
    return runs[name]["bytes_per_second"] / 1e6

ctx = doc["context"]
exprs, corpus_bytes = int(ctx["corpus_expressions"]), int(ctx["corpus_bytes"])
text_mb = int(ctx["large_text_bytes"]) / 1e6
MAX_NS, MIN_MBPS = 400.0, 150.0
# Against the integer-only evaluator on the same integer inputs.
MAX_INT_TIME_RATIO, MIN_INT_SPEED_RATIO = 2.0, 0.8

def verdict(ok):
    return "met" if ok else "MISSED"

print()
print("Corpus: %d expressions, %.1f bytes on average" % (exprs, corpus_bytes / exprs))
print("  %-28s %12s %14s   %s" % ("", "ns/expr", "x byte scan", "target"))
scan = ns_per_expr("BM_Corpus_ByteScan")
eng = ns_per_expr("BM_Corpus_Engine")
print("  %-28s %12.1f %14.1f   <= %.0f ns: %s" % ("engine", eng, eng / scan, MAX_NS, verdict(eng <= MAX_NS)))
print("  %-28s %12.1f %14.1f" % ("byte scan", scan, 1.0))
ie, ih = ns_per_expr("BM_IntCorpus_Engine"), ns_per_expr("BM_IntCorpus_HandRD")
print("  %-28s %12.1f %14.1f" % ("engine, integer subset", ie, ie / scan))
print("  %-28s %12.1f %14.1f" % ("integer-only RD, same", ih, ih / scan))
print("  engine / integer-only RD, time per expression, the medians above: %.2f" % (ie / ih))
paired = runs["BM_IntCorpus_Paired"]["ratio"]
print("  engine / integer-only RD, time per expression, timed in pairs: %.2f   <= %.1f: %s"
      % (paired, MAX_INT_TIME_RATIO, verdict(paired <= MAX_INT_TIME_RATIO)))
print()
print("Large text: %.1f MB (MB = 10^6 bytes) of ';'-separated statements, one evaluation" % text_mb)
print("  %-28s %12s %14s   %s" % ("", "MB/s", "x byte scan", "target"))
scan = mb_per_s("BM_Text20MB_ByteScan")
eng = mb_per_s("BM_Text20MB_Engine")
print("  %-28s %12.1f %14.1f   >= %.0f MB/s: %s" % ("engine", eng, scan / eng, MIN_MBPS, verdict(eng >= MIN_MBPS)))
print("  %-28s %12.1f %14.1f" % ("byte scan", scan, 1.0))
ie, ih = mb_per_s("BM_IntText20MB_Engine"), mb_per_s("BM_IntText20MB_HandRD")
print("  %-28s %12.1f %14.1f" % ("engine, integer-only text", ie, scan / ie))
print("  %-28s %12.1f %14.1f" % ("integer-only RD, same", ih, scan / ih))
print("  engine / integer-only RD, MB/s, the medians above: %.2f" % (ie / ih))
paired = 1.0 / runs["BM_IntText20MB_Paired"]["ratio"]
print("  engine / integer-only RD, MB/s, timed in pairs: %.2f   >= %.1f: %s"
      % (paired, MIN_INT_SPEED_RATIO, verdict(paired >= MIN_INT_SPEED_RATIO)))
print()
print("'x byte scan': how many times the byte scan's cost (time per expression, or time per byte).")
print("'timed in pairs': the median over rounds that time the engine and the evaluator back to back;")
print(" the targets are judged by it, as the medians of runs apart move with the machine's speed.")
# The engine is bound by instructions per cycle, so a busy sibling core moves
# its figures far more than the byte scan's: the load goes with the figures.
load = ctx.get("load_avg")
if load:
    print("Load average when the run began: %s" % " ".join("%.2f" % x for x in load))
PY
