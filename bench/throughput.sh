#!/bin/bash
# brisko-eval's throughput on a big input: the bench corpus (bench/corpus.py)
# repeated to tens of megabytes, one text a line, read from a file and
# through a pipe, the answers written into a pipe as a filter's would be.
# Given a second brisko-eval (an older build, say), times both in turn,
# run by run, and prints the ratio.
#
# Usage: bench/throughput.sh [BUILD_DIR [OTHER_BRISKO_EVAL]]
#        (RUNS=N timed runs, 9; REPEAT=N copies of the corpus, 2000)
# Debian packages: python3, time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
other=${2:-}
runs=${RUNS:-9}
repeat=${REPEAT:-2000}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target brisko-eval -j "$(nproc)" >/dev/null
eval_bin=$build/cli/brisko-eval

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/corpus.py" "$work/corpus.txt" "$work/expected.txt"
for ((r = 0; r < repeat; ++r)); do
    cat "$work/corpus.txt"
done >"$work/big.txt"
bytes=$(stat -c %s "$work/big.txt")
lines=$(wc -l <"$work/big.txt")

# The answers first: the big input must give the corpus's answers, repeated.
programs=("$eval_bin")
[ -n "$other" ] && programs+=("$other")
"$eval_bin" <"$work/corpus.txt" >"$work/small.out"
for ((r = 0; r < repeat; ++r)); do
    cat "$work/small.out"
done >"$work/big.expected"
for program in "${programs[@]}"; do
    "$program" <"$work/big.txt" | cmp -s - "$work/big.expected" || {
        echo "$program: the answers to the big input differ from the corpus's" >&2
        exit 1
    }
done

# mode | command, with $1 the program, $2 the input and $3 the file that
# /usr/bin/time gives brisko-eval's own CPU time in (less noisy than the wall
# time on a busy machine)
modes=("file|/usr/bin/time -f '%U %S' -o \"\$3\" \"\$1\" < \"\$2\" | cat >/dev/null"
       "pipe|cat \"\$2\" | /usr/bin/time -f '%U %S' -o \"\$3\" \"\$1\" | cat >/dev/null")
for mode in "${modes[@]}"; do
    name=${mode%%|*}
    cmd=${mode#*|}
    for ((r = 0; r < runs; ++r)); do
        for p in "${!programs[@]}"; do
            start=$EPOCHREALTIME
            sh -c "$cmd" sh "${programs[$p]}" "$work/big.txt" "$work/cpu"
            now=$EPOCHREALTIME
            echo "$name $p $(( ${now/./} - ${start/./} )) $(cat "$work/cpu")"
        done
    done
done >"$work/times"

echo "Big input: $lines lines, $bytes bytes (the corpus $repeat times), $runs runs each"
echo "(medians; wall: the pipeline's time; CPU: brisko-eval's user + system time;"
echo " MB = 10^6 bytes of input; load average: $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$work/times" "$bytes" "${programs[@]}" <<'PY'
import statistics, sys
times_file, size, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
wall, cpu = {}, {}
for line in open(times_file):
    mode, p, us, user, system = line.split()
    wall.setdefault((mode, int(p)), []).append(int(us) / 1e6)
    cpu.setdefault((mode, int(p)), []).append(float(user) + float(system))
print("%-6s %-36s %7s %7s %7s %7s" % ("input", "program", "wall s", "MB/s", "CPU s", "MB/s"))
for mode in ("file", "pipe"):
    for p, program in enumerate(programs):
        w = statistics.median(wall[(mode, p)])
        c = statistics.median(cpu[(mode, p)])
        extra = ""
        if p > 0:
            w0 = statistics.median(wall[(mode, 0)])
            c0 = statistics.median(cpu[(mode, 0)])
            extra = "  the first's throughput: %+.1f %% wall, %+.1f %% CPU" % ((w / w0 - 1) * 100, (c / c0 - 1) * 100)
        print("%-6s %-36s %7.3f %7.1f %7.2f %7.1f%s" % (mode, program[-36:], w, size / w / 1e6, c, size / c / 1e6, extra))
PY
