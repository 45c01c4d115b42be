#!/usr/bin/env bash
# The real program under Xvfb and openbox asked to go by a signal, as a logout, a shutdown
# or Ctrl+C in a terminal ask it: SIGTERM, SIGHUP and SIGINT, each once with the window
# alone and once with an error box up. Every time the window closes and the exit code is 0.
#
#   e2e_signals.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# run_once <signal> <with box: yes|no>
run_once() {
    local signal=$1 box=$2
    x_session_launch "$scratch/vellaro.log" "$program"
    local pid=$x_session_program_pid
    program_window_find || fail "SIG$signal, box $box: no window"
    if [[ $box == yes ]]; then
        click_at "${edit1_spot[@]}"
        xdotool type --delay 20 'abc'
        click_at "${edit2_spot[@]}"
        xdotool type --delay 20 '2'
        click_at "${button1_spot[@]}"
        x_session_poll "$step_timeout" error_box || fail "no error box came up"
    fi
    kill -s "$signal" "$pid"
    expect_exit_0 "$pid" "SIG$signal, box $box"
    log "SIG$signal, box $box: exit code 0"
}

need_tools Xvfb openbox xdotool
x_session_start "$scratch" openbox || fail "no X session"
for signal in TERM HUP INT; do
    for box in no yes; do
        run_once "$signal" "$box"
    done
done
log "passed"
