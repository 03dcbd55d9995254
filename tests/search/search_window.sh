#!/bin/bash
# brisko-search on a real X session and a session bus of the test's own,
# called as KRunner and GNOME Shell call it. With no window program it
# answers from its own engine and owns the clipboard itself; with the real
# window program running, a variable defined by typing in its editor is
# used, queries define and change nothing and show no window, activation
# puts the result on the clipboard, and the open action shows the window
# with the expression in its editor, starting the program when none runs.
# Usage: search_window.sh PATH/TO/brisko SERVICE_DIR
TIME_LIMIT=120
services=$2
set -- "$1"
. "$(dirname "$0")/../desktop/session.sh"

# A session bus that starts the build's brisko-search from SERVICE_DIR.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$work</listen><servicedir>$services</servicedir>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
await test -s "$work/bus" || fail "the session bus did not start: $(cat "$work/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

service=(--session --dest org.brisko.Search --object-path /org/brisko/Search)
# Texts go to gdbus as GVariant strings: quoted, so none is read as a number.
quoted() { printf "'%s'" "$1"; }

# KRunner's Match for query $1: sets id (as gdbus prints it, to hand back
# the same way) and line; both empty when nothing answers.
krunner_match() {
    local out
    out=$(gdbus call "${service[@]}" --method org.kde.krunner1.Match "$(quoted "$1")") ||
        fail "Match '$1' failed: $out"
    id= line=
    local re="^\(\[\('(([^'\\\\]|\\\\.)*)', '(([^'\\\\]|\\\\.)*)'"
    if [[ $out =~ $re ]]; then
        id=${BASH_REMATCH[1]}
        line=${BASH_REMATCH[3]}
    elif [ "$out" != "(@a(sssida{sv}) [],)" ]; then
        fail "Match '$1' answered: $out"
    fi
}
expect_line() {
    krunner_match "$1"
    [ "$line" = "$2" ] || fail "Match '$1' gave '$line', not '$2'"
}
run_match() { gdbus call "${service[@]}" --method org.kde.krunner1.Run "'$id'" "$(quoted "$1")" >/dev/null; }

# The shell's calls for the terms of $1 (split at blanks): sets gid and
# name, empty when nothing answers.
shell_search() {
    local terms=() words t out
    read -ra words <<<"$1"
    for t in "${words[@]}"; do terms+=("$(quoted "$t")"); done
    terms_text="[$(IFS=,; echo "${terms[*]}")]"
    out=$(gdbus call "${service[@]}" --method org.gnome.Shell.SearchProvider2.GetInitialResultSet "$terms_text")
    gid= name=
    local re="^\(\['(([^'\\\\]|\\\\.)*)'\],\)"
    [[ $out =~ $re ]] || return 0
    gid=${BASH_REMATCH[1]}
    out=$(gdbus call "${service[@]}" --method org.gnome.Shell.SearchProvider2.GetResultMetas "['$gid']")
    re="'name': <'(([^'\\\\]|\\\\.)*)'>"
    [[ $out =~ $re ]] && name=${BASH_REMATCH[1]}
}

echo "== no window program: the service's engine, variables off"
expect_line "fire fox" ""
expect_line "rate" ""
expect_line "1+2" "1+2: 3"
run_match ""
await clipboard_is 3 || fail "Run left '$(timeout 2 xclip -o -selection clipboard)' on the clipboard, not 3"

echo "== the window program, a variable typed into its editor"
start_focused_brisko
xdotool key F7 F6    # variables on, and automatic definition, which queries must not follow
click_editor "$w"
xdotool type --delay 60 'rate := 1.1'
xdotool key Return
[ "$(read_answer)" = "1.1" ] || fail "the window did not define rate"
focus_xterm
await not viewable "$w" || fail "the unpinned window did not hide"
shown=$(xretry xdotool search --onlyvisible --pid "$b" | sort)

echo "== queries use it, define and change nothing, show nothing"
expect_line "100*rate" "100*rate: 110"
shell_search "100 * rate"
[ "$name" = "100 * rate: 110" ] || fail "the shell's search for '100 * rate' gave '$name'"
expect_line "rate := 5" ""
expect_line "zz" ""
expect_line "zz" ""
expect_line "rate" "rate: 1.1"
[ "$(xretry xdotool search --onlyvisible --pid "$b" | sort)" = "$shown" ] || fail "a query showed a window"
has_focus "$term" || fail "a query took the focus from the xterm"

echo "== activation copies the result"
krunner_match "100*rate"
run_match ""
await clipboard_is 110 || fail "Run copied '$(timeout 2 xclip -o -selection clipboard)', not 110"
shell_search "7 * 6"
gdbus call "${service[@]}" --method org.gnome.Shell.SearchProvider2.ActivateResult "'$gid'" "$terms_text" 0 >/dev/null
await clipboard_is 42 || fail "ActivateResult copied '$(timeout 2 xclip -o -selection clipboard)', not 42"
viewable "$w" && fail "activation showed the window"

echo "== the open action: the window with the expression in its editor"
krunner_match "100*rate"
run_match open
await viewable "$w" || fail "the open action did not show the window"
await has_focus "$w" || fail "the open action showed the window without the focus"
[ "$(copy_control)" = "100*rate" ] || fail "the editor does not hold '100*rate'"
screenshot "$w" search-open
gdbus call "${service[@]}" --method org.gnome.Shell.SearchProvider2.LaunchSearch "['2', '*', '3']" 0 >/dev/null
await has_focus "$w" || fail "LaunchSearch left the window without the focus"
editor_is() { [ "$(copy_control)" = "$1" ]; }
AWAIT_TIMEOUT=5 await editor_is "2 * 3" || fail "LaunchSearch did not put '2 * 3' into the editor"

echo "== no window program: the open action starts one"
kill "$b"
await gone "$b" || fail "brisko did not end on SIGTERM"
krunner_match "2*21"
run_match open
calculator() { xretry xdotool search --onlyvisible --name '^Calculator$' | sed -n 1p; }
calculator_shown() { [ -n "$(calculator)" ]; }
await calculator_shown || fail "the open action started no window program"
w=$(calculator)
pids+=("$(xdotool getwindowpid "$w")")
await has_focus "$w" || fail "the started window has no focus"
AWAIT_TIMEOUT=5 await editor_is "2*21" || fail "the started window's editor does not hold '2*21'"
echo "all passed"
