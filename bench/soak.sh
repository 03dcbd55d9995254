#!/bin/bash
# Resident memory of a running brisko under a long stream of triggers: 20 a
# second for SOAK_SECONDS (600) seconds, a random expression put on the
# clipboard for each, alternating F10 and `brisko --instant`, on a private
# Xvfb with openbox and trayer. Prints VmRSS every 30 s and the
# growth after the first minute, which should stay within 2 MB, in all and
# for the heap alone (file pages mapped in come and go as the kernel wills).
# The texts are the same from run to run for one SOAK_SEED, so two builds can
# be compared on the same stream.
# Usage: bench/soak.sh [BUILD_DIR]    (SOAK_SECONDS=N for the length, SOAK_SEED=N)
# Debian packages: xvfb openbox trayer xdotool xclip x11-utils.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
length=${SOAK_SECONDS:-600}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target brisko -j "$(nproc)" >/dev/null

. "$root/bench/xsession.sh"
# No session bus: the tray icon takes the XEmbed way to trayer, as on a
# plain X11 desktop.
unset DBUS_SESSION_BUS_ADDRESS

start_brisko "$build/app/brisko"
pid=$brisko_pid

RANDOM=${SOAK_SEED:-1}
ops=('+' '-' '*' '/' '%' '<' '=' '==')
expression() {
    local n=$((RANDOM % 6 + 1)) text=$RANDOM i
    for ((i = 0; i < n; i++)); do
        text+="${ops[RANDOM % ${#ops[@]}]}$((RANDOM % 1000))"
        ((RANDOM % 3)) || text+=".$RANDOM"
    done
    ((RANDOM % 5)) || text="sqrt($text)"
    ((RANDOM % 7)) || text+="$(printf ' %.0s' $(seq $((RANDOM % 60))))+1"
    # Now and then a name in Japanese, or any other character: a text from
    # anywhere, which the popup shows whatever the engine makes of it.
    if ! ((RANDOM % 4)); then
        for ((i = RANDOM % 8; i > 0; i--)); do
            text+=$(printf "\\u$(printf %x $((RANDOM % 3 ? 0x4e00 + RANDOM % 20000 : 0xa0 + RANDOM % 0x2000)))")
        done
    fi
    printf '%s' "$text"
}
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
anon() { awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status"; }
# Anonymous memory (the heap) and file pages mapped in (fonts, libraries).
split_rss() { awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } END { printf "anonymous %.1f MB, files %.1f MB", a / 1024, f / 1024 }' "/proc/$pid/status"; }

echo "brisko pid $pid, $length s of 20 triggers a second"
start=$SECONDS
next_sample=0
minute_kb=
minute_anon_kb=
count=0
t0=${EPOCHREALTIME/./}
while [ $((SECONDS - start)) -lt "$length" ]; do
    # Not in a pipeline: a subshell would take its own random numbers.
    expression >"$work/text"
    xclip -selection clipboard <"$work/text"
    if ((count % 2)); then
        xdotool key F10
    else
        "$build/app/brisko" --instant >/dev/null 2>&1 || echo "--instant failed at trigger $count" >&2
    fi
    count=$((count + 1))
    # 20 a second on average, whatever each trigger cost.
    wait_us=$((t0 + count * 50000 - ${EPOCHREALTIME/./}))
    [ "$wait_us" -gt 0 ] && sleep "$(awk -v us="$wait_us" 'BEGIN { printf "%.3f", us / 1e6 }')"
    elapsed=$((SECONDS - start))
    if [ "$elapsed" -ge "$next_sample" ]; then
        kb=$(rss)
        printf '%4d s  %6d triggers  RSS %.1f MB (%s)\n' "$elapsed" "$count" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$(split_rss)"
        if [ "$elapsed" -ge 60 ] && [ -z "$minute_kb" ]; then
            minute_kb=$kb
            minute_anon_kb=$(anon)
        fi
        next_sample=$((next_sample + 30))
    fi
done
end_kb=$(rss)
end_anon_kb=$(anon)
[ -n "$minute_kb" ] || { minute_kb=$end_kb; minute_anon_kb=$end_anon_kb; }
growth() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f MB", (a - b) / 1024 }'; }
echo "after the first minute: $(growth "$end_kb" "$minute_kb") in all, $(growth "$end_anon_kb" "$minute_anon_kb") anonymous, over $((SECONDS - start - 60)) s ($count triggers)"
