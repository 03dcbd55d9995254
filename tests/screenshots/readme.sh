#!/bin/bash
# Pictures for the README: the main window with an answer, and the instant
# popup, on Xvfb with a window manager and a tray host.
# Usage: readme.sh BRISKO_BINARY OUT_DIR [SCALE]
set -euo pipefail
brisko=$1
out=${2:-docs}
scale=${3:-1}
mkdir -p "$out"
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 900x500x24 >/dev/null 2>&1 &
pids=($!)
runtime=$(mktemp -d)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export DISPLAY=$display XDG_RUNTIME_DIR=$runtime QT_SCALE_FACTOR=$scale
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xsetroot -solid '#3b6e8f'
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
trayer --edge bottom --align right --widthtype pixel --width 80 --height 24 >/dev/null 2>&1 &
pids+=($!)
"$brisko" >/dev/null 2>&1 &
pids+=($!)
window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Calculator$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
xdotool windowmove "$window" 40 40
xdotool windowactivate "$window"
sleep 0.3
xdotool type --delay 30 '# 円の面積'
xdotool key ctrl+Return
xdotool type --delay 30 '3.14159265 * 2.5 * 2.5'
xdotool key Return
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "$((WIDTH + 16))x$((HEIGHT + 16))+$((X - 8))+$((Y - 8))" "$out/main-window.png"

# The instant popup over another window, at the pointer.
xterm -T notes -fa 'Noto Sans Mono CJK JP' -fs 10 -geometry 48x6+420+200 \
    -e bash -c 'echo "(1 + 2) * 3.5 / sqrt(2)"; sleep 30' &
pids+=($!)
sleep 1
printf '(1 + 2) * 3.5 / sqrt(2)' | xclip -selection clipboard
xdotool mousemove 760 330
sleep 0.3
"$brisko" --instant
sleep 0.7
import -window root -crop 560x200+380+180 "$out/instant-popup.png"
echo "saved $out/main-window.png $out/instant-popup.png"
