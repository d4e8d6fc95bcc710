#!/usr/bin/env bash
# bench/session: an operator's session typed by real keys into the shipped workstation, measured by
# its own gap probe (KORVEL_GAP_PROBE): every gap of the event loop over 100 ms, with the stacks of
# the GUI thread taken during it and the step of the session it fell in.
#
#   bench/session/run_session.sh [subscribers [months]]     (default 100000 24)
#
# The register is generated once (korvelctl generate) into korvel_session_<subscribers>_<months> on
# the tests' throwaway cluster, never the user's. The program runs from a portable copy of the
# Release build (build/release, made by scripts/test.sh) on an X server of its own (Xvfb) under a
# window manager (openbox); xdotool types the keys there, as a keyboard would, so the program runs
# unchanged. The session runs twice: with no dat.ini, then with the one the first run saved (sorts
# and column layouts as the program keeps them). What it prints is the measure; it fails no build.
#
# Settings: KORVEL_SESSION_DIR (working folder, default /tmp/korvel-session-<uid>),
# KORVEL_SESSION_THRESHOLD (ms, default 100), KORVEL_SESSION_SETTLE (seconds a step is given to end,
# default 4), KORVEL_SESSION_FRESH=1 (the register generated anew: the first run archives the
# month's payments and changes a tariff, and a month is archived once).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
subscribers=${1:-100000}
months=${2:-24}
threshold=${KORVEL_SESSION_THRESHOLD:-100}
settle=${KORVEL_SESSION_SETTLE:-4}
work=${KORVEL_SESSION_DIR:-/tmp/korvel-session-$(id -u)}
release=$root/build/release/bin
database=korvel_session_${subscribers}_${months}

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "session: $tool is missing (apt-get install xvfb openbox xdotool)" >&2; exit 1; }
done
[ -x "$release/korvel" ] && [ -x "$release/korvelctl" ] ||
    { echo "session: build the Release programs first (scripts/test.sh builds $release)" >&2; exit 1; }

mkdir -p "$work"
# shellcheck source=scripts/db.sh
source "$root/scripts/db.sh"
ensure_test_cluster || exit 1
use_test_service "$work/pg_service.conf"
if [ "${KORVEL_SESSION_FRESH:-0}" = 1 ]; then
    psql -X -q -d postgres -c "drop database if exists \"$database\" with (force)" || exit 1
fi
if [ "$(psql -X -tA -d postgres -c "select count(*) from pg_database where datname = '$database'")" != 1 ]; then
    echo "session: generating $subscribers subscribers × $months months into $database"
    "$release/korvelctl" generate --database "$database" --subscribers "$subscribers" --months "$months" || exit 1
fi
# The workstation reaches the register through the service, as an installed one would.
printf 'dbname=%s\n' "$database" >>"$PGSERVICEFILE"

# A portable copy of the shipped build: dat.ini lies beside the executable.
app=$work/app
rm -rf "$app"
mkdir -p "$app"
cp -a "$release/." "$app/"
rm -f "$app/dat.ini"

display=:$((90 + $(id -u) % 50))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm $xvfb 2>/dev/null; wait 2>/dev/null' EXIT
sleep 1

steps=""
mark() { # step name
    steps=$1
    echo "$(date +%s%3N) $1" >>"$stepsLog"
}
keys() { xdotool key --clearmodifiers --delay 120 "$@"; }
typed() { xdotool type --delay 90 "$1"; }
pause() { sleep "${1:-$settle}"; }
# Waits until a window whose title holds the text is shown (at most a minute). The titles are read
# as the window manager shows them (xdotool's own --name match misses Cyrillic ones).
window() {
    for _ in $(seq 1 300); do
        xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | grep -qF "$1" && return 0
        sleep 0.2
    done
    echo "session: no window \"$1\" within a minute" >&2
    return 1
}

session() { # run number
    local run=$1 log=$work/gaps-$1.log
    stepsLog=$work/steps-$1.log
    rm -f "$log" "$stepsLog"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "session: run $run ($( [ "$run" = 1 ] && echo 'no dat.ini' || echo "the dat.ini of run 1")), load $load"
    mark start
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 KORVEL_GAP_PROBE="$threshold,$log" "$app/korvel" >"$work/korvel-$run.out" 2>&1 &
    local program=$!
    window "Пароль"
    pause 2
    mark login
    typed 9086
    keys Return
    window "Корвел"
    pause 8

    # The register's list: opened, sorted by a title click, reopened with the sort it saved,
    # searched for a row not read yet, scrolled to the end.
    mark "list opened"
    keys alt+c d
    pause 8
    mark "list sorted (title click)"
    local id
    id=$(xdotool getactivewindow)
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove --window "$id" 120 80 click 1
    pause 10
    mark "list closed"
    keys Escape
    pause
    mark "list reopened with the saved sort"
    keys alt+c d
    pause 12
    mark "Ctrl+F for a row not read yet"
    keys ctrl+f
    typed "ЯЯЯ"
    keys Return
    pause 10
    keys Escape
    mark "scrolled to the end"
    keys ctrl+End
    pause
    keys Escape
    pause 2

    mark "debtors"
    keys alt+j k
    pause 8
    keys Escape
    pause 2
    mark "overview"
    keys alt+j c
    pause 10
    keys Escape
    pause 2
    mark "statement"
    # A subscriber of the main window's lower right grid chosen by a click, then its context menu.
    id=$(xdotool getactivewindow)
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove --window "$id" $((WIDTH * 7 / 10)) $((HEIGHT * 3 / 4)) click 1
    pause 2
    keys Menu d
    pause 8
    keys Escape
    pause 2
    mark "notices"
    keys ctrl+p
    pause 10
    keys Escape
    pause 2
    mark "mailing count"
    keys alt+j h
    pause 8
    keys Escape
    pause 2
    mark "F7"
    keys F7
    pause 4
    keys Escape
    pause 2

    mark "tariff change window"
    keys alt+g b
    pause 4
    keys Return
    pause 10
    if [ "$run" = 1 ]; then
        mark "tariff change saved"
        keys Tab ctrl+a
        typed "123,45"
        keys Return
        pause 3
        keys Return
        pause 60
        keys Return
        pause 3
    fi
    keys Escape
    pause 2
    if [ "$run" = 1 ]; then
        mark "archive"
        keys alt+n g
        pause 2
        keys Return
        pause 30
        keys Return
        pause 3
    fi

    mark "exit"
    keys ctrl+q
    for _ in $(seq 1 300); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    mark end
}

report() { # run number
    local log=$work/gaps-$1.log
    echo "--- run $1: gaps over $threshold ms, by step (each with its most frequent stack) ---"
    python3 "$root/bench/session/gaps_by_step.py" "$work/steps-$1.log" "$log"
    echo "(the whole log with every stack: $log)"
}

session 1
session 2
report 1
report 2
