#!/usr/bin/env bash
# The real program under Xvfb and openbox asked to go by a signal, as a logout, a shutdown
# or Ctrl+C in a terminal ask it: SIGTERM, SIGHUP and SIGINT, each once with the window
# alone and once with an error box up. Every time the window closes and the exit code is 0.
#
#   e2e_signals.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
title='Велларо'
scratch=$(mktemp -d)
readonly edit1_spot=(60 148) edit2_spot=(180 148) button1_spot=(38 244)
readonly step_timeout=20

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
trap 'x_session_stop; rm -rf "$scratch"' EXIT

fail() {
    echo "e2e_signals: FAILED: $*" >&2
    [[ -s $scratch/vellaro.log ]] && { echo "--- program output" >&2; tail -n 40 "$scratch/vellaro.log" >&2; }
    exit 1
}
log() { printf 'e2e_signals: %s\n' "$*"; }
alive() { kill -0 "$1" 2>/dev/null; }
click_at() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }
error_box() { xdotool search --onlyvisible --name '^Error$'; }

# run_once <signal> <with box: yes|no>
run_once() {
    local signal=$1 box=$2 status=0 tries
    x_session_launch "$scratch/vellaro.log" "$program"
    local pid=$x_session_program_pid
    window=$(timeout "$step_timeout" xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
        fail "no window titled '$title'"
    timeout "$step_timeout" xdotool windowactivate --sync "$window" || fail "the window cannot be activated"
    if [[ $box == yes ]]; then
        click_at "${edit1_spot[@]}"
        xdotool type --delay 20 'abc'
        click_at "${edit2_spot[@]}"
        xdotool type --delay 20 '2'
        click_at "${button1_spot[@]}"
        x_session_poll "$step_timeout" error_box || fail "no error box came up"
    fi
    kill -s "$signal" "$pid"
    for ((tries = step_timeout * 10; tries > 0; tries--)); do
        alive "$pid" || break
        sleep 0.1
    done
    alive "$pid" && fail "still running ${step_timeout}s after SIG$signal (box: $box)"
    wait "$pid" || status=$?
    x_session_program_pid=
    ((status == 0)) || fail "SIG$signal with box $box: exit code $status, expected 0"
    log "SIG$signal, box $box: exit code 0"
}

for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
x_session_start "$scratch" openbox || fail "no X session"
for signal in TERM HUP INT; do
    for box in no yes; do
        run_once "$signal" "$box"
    done
done
log "passed"
