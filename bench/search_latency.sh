#!/bin/bash
# The launchers' answers: Brisko's search provider (brisko-search) beside
# qalculate-gtk's, on a private X server and session bus, both asked by a
# client that stays connected (bench/SearchLatency.cpp): median and p95 of
# CALLS calls of each method, with the bus's own round trip to the same
# process (Peer.Ping) beside them. Brisko's without the window program and
# with it running (a variable defined in its editor), and the first answer
# of each, D-Bus's start of the provider included, over ROUNDS fresh buses.
# Usage: bench/search_latency.sh [BUILD_DIR] [CALLS] [ROUNDS]
# Needs xdotool, openbox and xterm; qalculate-gtk for the comparison
# (skipped without it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
calls=${2:-100}
rounds=${3:-20}
cmake --build "$build" --target brisko_search brisko_window brisko_search_latency -j4 >/dev/null
client="$build/bench/brisko_search_latency"
window="$build/libexec/brisko"
# With openbox, which gives the window the focus for the typing.
. "$root/bench/xsession.sh"
export QT_QPA_PLATFORM=xcb

brisko=(org.brisko.Search /org/brisko/Search)
qalc=(io.github.Qalculate.SearchProvider /io/github/Qalculate/SearchProvider)
have_qalc=0
[ -f /usr/share/dbus-1/services/io.github.Qalculate.SearchProvider.service ] && have_qalc=1

# The build's brisko-search, and the system's services (qalculate's).
mkdir -p "$work/services"
printf '[D-BUS Service]\nName=%s\nExec=%s\n' "${brisko[0]}" "$build/libexec/brisko-search" \
    >"$work/services/${brisko[0]}.service"
cat >"$work/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$work</listen>
<servicedir>$work/services</servicedir><servicedir>/usr/share/dbus-1/services</servicedir>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
bus_pid=
start_bus() {
    local line
    { read -r line; read -r bus_pid; } < <(dbus-daemon --config-file="$work/bus.conf" --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=$line
    helpers+=("$bus_pid")
}
# The providers end with their bus.
stop_bus() { kill "$bus_pid"; while kill -0 "$bus_pid" 2>/dev/null; do sleep 0.01; done; }

# Median, p95 and largest of the numbers on standard input.
summary() { sort -n | awk '{ v[NR] = $1 } END { printf "median %.2f ms   p95 %.2f ms   max %.2f ms   (%d starts)\n", v[int((NR + 1) / 2)], v[int(NR * 0.95 + 0.999)], v[NR], NR }'; }

first_answers() {
    local i
    for ((i = 0; i < rounds; i++)); do
        start_bus
        "$client" --first "$@"
        stop_bus
    done | summary
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs"
echo "== first answer, D-Bus's start of the provider included"
echo -n "  brisko-search, no window program:  "; first_answers "${brisko[@]}" 100 '*' 1.1
if [ "$have_qalc" = 1 ]; then
    echo -n "  qalculate-search-provider:         "; first_answers "${qalc[@]}" 100 '*' 1.1
fi

start_bus
echo "== no window program: brisko-search evaluates itself"
"$client" "${brisko[@]}" "$calls" 100 '*' 1.1
if [ "$have_qalc" = 1 ]; then
    echo "== qalculate's provider, the same terms"
    "$client" "${qalc[@]}" "$calls" 100 '*' 1.1
fi

echo "== the window program running, rate := 1.1 typed into its editor, hidden"
"$window" >"$work/window.log" 2>&1 &
helpers+=($!)
window_pid=$!
for _ in $(seq 200); do
    w=$(xdotool search --all --onlyvisible --pid "$window_pid" --name '^Calculator$' 2>/dev/null | head -n1) && [ -n "$w" ] && break
    sleep 0.05
done
xdotool windowactivate --sync "$w" key F7 type --delay 30 'rate := 1.1'
xdotool key Return
# Then, as while a launcher is used, another program has the focus and the
# unpinned window hides: a shown one repaints its caret twice a second, which
# on a busy machine shows in the p95 of every call, the bus's own included.
xterm -e sleep 600 >/dev/null 2>&1 &
helpers+=($!)
term_pid=$!
for _ in $(seq 200); do
    t=$(xdotool search --all --onlyvisible --pid "$term_pid" 2>/dev/null | head -n1) && [ -n "$t" ] && break
    sleep 0.05
done
xdotool windowactivate --sync "$t"
for _ in $(seq 200); do
    xdotool search --all --onlyvisible --pid "$window_pid" --name '^Calculator$' >/dev/null 2>&1 || break
    sleep 0.05
done
"$client" "${brisko[@]}" "$calls" 100 '*' rate
"$client" "${brisko[@]}" "$calls" 100 '*' 1.1
stop_bus
echo -n "  first answer, window running:      "; first_answers "${brisko[@]}" 100 '*' rate
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
