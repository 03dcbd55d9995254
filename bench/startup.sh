#!/bin/bash
# Start-up time and resident memory of brisko beside a minimal Qt 6 Widgets
# dialog of ours (the floor for any Qt 6 program here) and the desktop
# calculators a user might pick instead.
#
# Usage: bench/startup.sh [BUILD_DIR [OTHER_BRISKO...]]   (REPS=N sets the
# repetitions, 7). Each OTHER_BRISKO (the brisko of another build, say the
# one before a change) runs beside it in the same rounds, as its own row.
#
# Each program runs REPS times, the programs taking turns so that a slow
# moment of the machine falls on all of them alike, after one unmeasured
# warm-up run each (page cache, first-run configuration files). Measured:
#   mapped  from just before the process is started until its main window is
#           viewable (polled with xdotool, a few ms resolution);
#   RSS     VmRSS from /proc/PID/status two seconds after the start.
# Everything runs on a private Xvfb with openbox, a session bus and, when
# trayer is installed, a tray host, with a private HOME and runtime directory.
# Debian packages: xvfb openbox xdotool x11-utils (needed), trayer dbus and
# speedcrunch galculator qalculate-gtk (each skipped with a note when missing).
# Then the trigger's latency on a running brisko, ROUNDS (40) rounds each:
# F10 sent through XTEST to the popup mapped, and `brisko --instant TEXT`
# started to the popup mapped (needs xclip and libxcb-xtest0-dev).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
others=("${@:2}")
reps=${REPS:-7}

for tool in Xvfb openbox xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "startup.sh: $tool is missing (Debian: xvfb openbox xdotool)" >&2
        exit 1
    fi
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target brisko brisko_minimal_dialog brisko_trigger_latency -j "$(nproc)" >/dev/null

. "$root/bench/xsession.sh"

# name | window title (regular expression) | command
programs=(
    "brisko|^Calculator$|$build/app/brisko"
)
for other in "${others[@]}"; do
    programs+=("brisko ${other}|^Calculator$|$other")
done
programs+=(
    "minimal Qt 6 dialog|^Minimal dialog$|$build/bench/brisko_minimal_dialog"
    "speedcrunch|^SpeedCrunch$|speedcrunch"
    "galculator|^galculator$|galculator"
    "qalculate-gtk|^Qalculate!$|qalculate-gtk"
)

notes=()
active=()
for entry in "${programs[@]}"; do
    IFS='|' read -r name title cmd <<<"$entry"
    if ! command -v "$cmd" >/dev/null; then
        notes+=("$name: skipped, not installed")
        continue
    fi
    active+=("$entry")
done

elapsed_ms() { # START_EPOCHREALTIME
    local now=$EPOCHREALTIME
    echo $(( (${now/./} - ${1/./}) / 1000 ))
}

# Runs one program once; prints "MS KB", or nothing when no window came.
measure() { # TITLE COMMAND
    local title=$1 cmd=$2 start pid ms=-1 kb
    start=$EPOCHREALTIME
    "$cmd" >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if xdotool search --all --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; then
            ms=$(elapsed_ms "$start")
            break
        fi
        if [ "$(elapsed_ms "$start")" -gt 20000 ]; then
            break
        fi
    done
    local left=$(( 2000 - $(elapsed_ms "$start") ))
    if [ "$left" -gt 0 ]; then
        sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
    fi
    kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 40); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ "$ms" -ge 0 ] && [ -n "$kb" ]; then
        echo "$ms $kb"
    fi
}

declare -A times rss
for entry in "${active[@]}"; do
    IFS='|' read -r name title cmd <<<"$entry"
    measure "$title" "$cmd" >/dev/null
done
for ((r = 1; r <= reps; ++r)); do
    for entry in "${active[@]}"; do
        IFS='|' read -r name title cmd <<<"$entry"
        result=$(measure "$title" "$cmd")
        if [ -z "$result" ]; then
            notes+=("$name: run $r showed no window named $title")
            continue
        fi
        times[$name]+="${result% *} "
        rss[$name]+="${result#* } "
    done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) print lo "-" hi }'; }

floor_name="minimal Qt 6 dialog"
floor_ms=$(median <<<"${times[$floor_name]:-}")
floor_kb=$(median <<<"${rss[$floor_name]:-}")

echo
echo "Start to main window mapped, and resident memory 2 s after start"
echo "(median of $reps runs; $tray_note; $(nproc) CPUs)"
echo
width=20
for entry in "${active[@]}"; do
    name=${entry%%|*}
    [ "${#name}" -le "$width" ] || width=${#name}
done
printf '%-*s %10s %12s %10s %9s %9s\n' "$width" program "mapped ms" "range ms" "RSS MB" "x time" "x RSS"
for entry in "${active[@]}"; do
    IFS='|' read -r name title cmd <<<"$entry"
    [ -n "${times[$name]:-}" ] || continue
    ms=$(median <<<"${times[$name]}")
    kb=$(median <<<"${rss[$name]}")
    ratio_t=-
    ratio_m=-
    if [ -n "$floor_ms" ] && [ -n "$floor_kb" ]; then
        ratio_t=$(awk -v a="$ms" -v b="$floor_ms" 'BEGIN { printf "%.2f", a / b }')
        ratio_m=$(awk -v a="$kb" -v b="$floor_kb" 'BEGIN { printf "%.2f", a / b }')
    fi
    printf '%-*s %10s %12s %10s %9s %9s\n' "$width" "$name" "$ms" "$(range <<<"${times[$name]}")" \
        "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')" "$ratio_t" "$ratio_m"
done
echo "(x time, x RSS: relative to the minimal Qt 6 dialog)"
for note in "${notes[@]}"; do
    echo "note: $note"
done

# The trigger: brisko runs in the tray, its popup hidden between rounds;
# one build's copy ends before the next one's starts (one copy per user).
stop_brisko() {
    kill "$brisko_pid" 2>/dev/null || true
    wait "$brisko_pid" 2>/dev/null || true
}
latency=$build/bench/brisko_trigger_latency
if [ -x "$latency" ] && command -v xclip >/dev/null; then
    rounds=${ROUNDS:-40}
    echo
    echo "Trigger to popup mapped on a running brisko ($rounds rounds each, ms)"
    for binary in "$build/app/brisko" "${others[@]}"; do
        start_brisko "$binary"
        printf '%s' '1+2' | xclip -selection clipboard
        xdotool mousemove 600 500
        sleep 0.5
        echo
        [ "$binary" = "$build/app/brisko" ] || echo "$binary:"
        "$latency" key "$rounds" "$binary" | awk '{ printf "%-32s median %6s   p95 %6s\n", "F10 (XTEST)", $3, $5 }'
        "$latency" instant "$rounds" "$binary" \
            | awk '{ printf "%-32s median %6s   p95 %6s\n", "brisko --instant TEXT started", $3, $5 }'
        stop_brisko
    done
else
    echo "note: trigger latency skipped (needs libxcb-xtest0-dev for brisko_trigger_latency, and xclip)"
fi
