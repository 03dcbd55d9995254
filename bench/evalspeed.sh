#!/bin/bash
# Time to evaluate one corpus of expressions with brisko-eval beside bc -l,
# qalc and a muParser program of ours, each as one process reading the whole
# corpus, so a figure is start-up plus the evaluation of every line.
#
# Usage: bench/evalspeed.sh [BUILD_DIR]     (RUNS=N sets the timed runs, 15)
#
# The corpus is ~1000 expressions of integer and real arithmetic with
# parentheses, generated with a fixed seed in the subset all four read alike:
# no functions, no unary signs, no exponent notation, and every division by a
# real, since brisko-eval divides integers as integers and bc -l does not.
# Before timing, each tool's answers are checked against Python's; a tool
# that rejects or misreads lines would look faster than it is.
# Each tool is also timed on an empty input: its start-up alone.
# Debian packages: python3 (needed), bc qalc libmuparser-dev (each skipped
# with a note when missing), hyperfine (else the script times the runs).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
runs=${RUNS:-15}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
targets=(brisko-eval)
if cmake --build "$build" --target help | grep ' brisko_muparser_eval$' >/dev/null; then
    targets+=(brisko_muparser_eval)
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus.txt
: >"$work/empty.txt"
# qalc keeps its settings and history in HOME; start each run from the same.
mkdir "$work/home"

python3 "$root/bench/corpus.py" "$corpus" "$work/expected.txt"

# name | command reading the file named by $1 (quoted for sh -c)
tools=("brisko-eval|'$build/cli/brisko-eval' < \"\$1\"")
notes=()
if command -v bc >/dev/null; then
    tools+=("bc -l|bc -l < \"\$1\"")
else
    notes+=("bc: skipped, not installed (Debian: bc)")
fi
if command -v qalc >/dev/null; then
    tools+=("qalc|HOME='$work/home' qalc -defaults -t -f \"\$1\" < /dev/null")
else
    notes+=("qalc: skipped, not installed (Debian: qalc)")
fi
if [ -x "$build/bench/brisko_muparser_eval" ]; then
    tools+=("muParser (ours)|'$build/bench/brisko_muparser_eval' < \"\$1\"")
else
    notes+=("muParser: skipped, libmuparser-dev not found at configure time")
fi

# Answers first: the same corpus must give the same numbers everywhere.
for entry in "${tools[@]}"; do
    name=${entry%%|*}
    cmd=${entry#*|}
    start=$EPOCHREALTIME
    sh -c "$cmd" sh "$corpus" >"$work/out.txt" 2>/dev/null || true
    now=$EPOCHREALTIME
    echo $(( (${now/./} - ${start/./}) / 1000 )) >"$work/first-$name.ms"
    python3 - "$name" "$work/expected.txt" "$work/out.txt" <<'PY' >>"$work/agreement.txt"
import math, sys
name, expected_file, out_file = sys.argv[1:]
expected = [float(l) for l in open(expected_file)]
got = []
pending = ""
for line in open(out_file):
    line = line.strip()
    if line.endswith("\\"):  # bc continues long numbers on the next line
        pending += line[:-1]
        continue
    got.append(pending + line)
    pending = ""
ok = 0
for e, g in zip(expected, got):
    try:
        v = float(g.replace("E", "e").replace("\u2212", "-"))
    except ValueError:
        continue
    if math.isclose(v, e, rel_tol=1e-8, abs_tol=1e-9):
        ok += 1
print("%s|%d/%d" % (name, ok, len(expected)))
PY
done

time_runs() { # COMMAND INPUT RUNS -> one elapsed time per run in ms
    local cmd=$1 input=$2 r start now
    for ((r = 0; r < $3; ++r)); do
        start=$EPOCHREALTIME
        sh -c "$cmd" sh "$input" >/dev/null 2>&1 || true
        now=$EPOCHREALTIME
        awk -v a="${start/./}" -v b="${now/./}" 'BEGIN { printf "%.3f\n", (b - a) / 1000 }'
    done
}

if command -v hyperfine >/dev/null; then
    method="hyperfine, shell start-up subtracted"
else
    method="timed by the script (hyperfine not installed)"
fi
for entry in "${tools[@]}"; do
    name=${entry%%|*}
    cmd=${entry#*|}
    # A tool that needs seconds for the corpus gets 3 runs, the check above
    # having warmed it up.
    n=$runs warmup=3
    if [ "$(cat "$work/first-$name.ms")" -gt 2000 ]; then
        n=3 warmup=0
    fi
    for input in corpus empty; do
        file=$work/$input.txt
        if command -v hyperfine >/dev/null; then
            hyperfine --style none --warmup "$warmup" --runs "$n" --export-json "$work/h.json" \
                "$(printf '%s' "$cmd" | sed "s|\"\$1\"|'$file'|g")" >/dev/null 2>&1
            python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print("cpu", (r["user"] + r["system"]) * 1000)
for t in r["times"]:
    print(t * 1000)' "$work/h.json" >"$work/t-$input.txt"
        else
            time_runs "$cmd" "$file" "$n" >"$work/t-$input.txt"
        fi
        n=$runs warmup=3
    done
    python3 - "$name" "$work/t-corpus.txt" "$work/t-empty.txt" <<'PY' >>"$work/times.txt"
import statistics, sys
name, corpus, empty = sys.argv[1:]
def read(path):
    cpu, times = "-", []
    for line in open(path):
        if line.startswith("cpu "):
            cpu = "%.1f" % float(line.split()[1])
        else:
            times.append(float(line))
    return cpu, times
cpu, c = read(corpus)
_, e = read(empty)
print("%s|%.1f|%.1f-%.1f|%d|%s|%.1f" % (name, statistics.median(c), min(c), max(c), len(c), cpu, statistics.median(e)))
PY
done

lines=$(wc -l <"$corpus")
bytes=$(wc -c <"$corpus")
echo
echo "Evaluating $lines expressions ($bytes bytes) in one process per tool"
echo "($method; $(nproc) CPUs)"
echo
python3 - "$work/times.txt" "$work/agreement.txt" "$lines" <<'PY'
import sys
times = [l.rstrip("\n").split("|") for l in open(sys.argv[1])]
agree = dict(l.rstrip("\n").split("|") for l in open(sys.argv[2]))
n = int(sys.argv[3])
base = float(times[0][1])
row = "%-16s %10s %16s %5s %9s %9s %9s %8s %10s"
print(row % ("tool", "corpus ms", "range ms", "runs", "CPU ms", "empty ms", "us/expr", "x time", "agree"))
for name, med, rng, runs, cpu, empty in times:
    per = "%.1f" % ((float(med) - float(empty)) * 1000 / n)
    print(row % (name, med, rng, runs, cpu, empty, per, "%.2f" % (float(med) / base), agree[name]))
print("(corpus ms: median wall time for the corpus; CPU ms: mean user + system time for it;")
print(" empty ms: median for an empty input, the start-up; us/expr: (corpus - empty) / %d;" % n)
print(" x time: relative to brisko-eval; agree: answers equal to Python's within 1e-8)")
PY
for note in "${notes[@]}"; do
    echo "note: $note"
done
