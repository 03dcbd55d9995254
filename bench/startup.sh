#!/bin/bash
# Start-up time and resident memory of brisko beside a minimal Qt 6 Widgets
# dialog of ours (the floor for any Qt 6 program here) and the desktop
# calculators a user might pick instead.
#
# Usage: bench/startup.sh [BUILD_DIR [OTHER_BRISKO...]]   (REPS=N sets the
# repetitions, 31). Each OTHER_BRISKO (the brisko of another build, say the
# one before a change) runs beside it in the same rounds, as its own row.
#
# Each program runs REPS times, the programs taking turns round by round so
# that a slow moment of the machine falls on all of them alike, in a new
# order each round so that none always follows the same one, after one
# unmeasured warm-up run each (page cache, first-run configuration files).
# brisko_start_mapped starts each run and measures it:
#   mapped  from just before the program's exec until its main window is
#           viewable, from the X server's map notifications (nothing polls
#           the server, which would slow down what it measures);
#   RSS     VmRSS from /proc/PID/status two seconds after the start.
# After each run the next waits until the window manager and the tray host
# have done with the program's end (the root window quiet for 100 ms).
# The load average is shown at the start and the end of the run: a figure
# taken while the machine was busy says little.
# Everything runs on a private Xvfb with openbox, a session bus and, when
# trayer is installed, a tray host, with a private HOME and runtime directory.
# Debian packages: xvfb openbox x11-utils libxcb1-dev (needed), trayer dbus
# and speedcrunch galculator qalculate-gtk (each skipped with a note when
# missing).
# Then the trigger's latency on a running brisko, ROUNDS (40) rounds each:
# F10 sent through XTEST to the popup mapped, and `brisko --instant TEXT`
# started to the popup mapped (needs xdotool, xclip and libxcb-xtest0-dev).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
others=("${@:2}")
reps=${REPS:-31}

for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "startup.sh: $tool is missing (Debian: xvfb openbox x11-utils)" >&2
        exit 1
    fi
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target brisko brisko_minimal_dialog brisko_start_mapped -j "${BRISKO_JOBS:-4}" >/dev/null
# Only where libxcb-xtest0-dev is installed.
cmake --build "$build" --target brisko_trigger_latency -j "${BRISKO_JOBS:-4}" >/dev/null 2>&1 || true
mapper=$build/bench/brisko_start_mapped

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_start=$(load)

. "$root/bench/xsession.sh"

# name | window title | command
programs=(
    "brisko|Calculator|$build/app/brisko"
)
for other in "${others[@]}"; do
    programs+=("brisko ${other}|Calculator|$other")
done
programs+=(
    "minimal Qt 6 dialog|Minimal dialog|$build/bench/brisko_minimal_dialog"
    "speedcrunch|SpeedCrunch|speedcrunch"
    "galculator|galculator|galculator"
    "qalculate-gtk|Qalculate!|qalculate-gtk"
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

# Runs one program once; prints "MS KB", or nothing when no window came.
measure() { # TITLE COMMAND
    "$mapper" "$1" "$2" 2>/dev/null || true
}

declare -A times rss
for entry in "${active[@]}"; do
    IFS='|' read -r name title cmd <<<"$entry"
    measure "$title" "$cmd" >/dev/null
done
for ((r = 1; r <= reps; ++r)); do
    mapfile -t order < <(printf '%s\n' "${active[@]}" | shuf)
    for entry in "${order[@]}"; do
        IFS='|' read -r name title cmd <<<"$entry"
        result=$(measure "$title" "$cmd")
        if [ -z "$result" ]; then
            notes+=("$name: run $r showed no window named $title")
            continue
        fi
        times[$name]+="${result%% *} "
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
echo "(median of $reps runs; $tray_note; $(nproc) CPUs;"
echo " load average $load_start at the start, $(load) at the end)"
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
if [ -x "$latency" ] && command -v xclip >/dev/null && command -v xdotool >/dev/null; then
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
    echo "note: trigger latency skipped (needs libxcb-xtest0-dev for brisko_trigger_latency, xclip and xdotool)"
fi
