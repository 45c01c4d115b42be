#!/usr/bin/env bash
# The real program under Xvfb and openbox with nowhere sound to write: there is no browser to
# find, so the web-page button makes Qt write a warning to standard error, which is
#   1. a pipe whose reader has gone, as when the program was started from a pipeline that
#      ended: the write fails and the program goes on;
#   2. closed, with standard input: the warning goes nowhere, never into what the program
#      opened later under that number (the X connection took it, and the window stopped
#      answering; the pipe of the signal handlers took it, and the window closed).
# Each time the program shows an error box afterwards, proof that it handled the click and
# still answers, and Alt+F4 ends it with exit code 0.
#
#   e2e_sigpipe.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# Where the web-page button lies in the client area, in logical pixels.
readonly button6_spot=(192 299)

# error_box_after_web_button: clicks the web-page button, then brings up an error box.
error_box_after_web_button() {
    click_at "${button6_spot[@]}" &&
        click_at "${edit1_spot[@]}" &&
        xdotool type --delay 20 'abc' &&
        click_at "${button1_spot[@]}" &&
        x_session_poll "$step_timeout" error_box
}

# survives_web_button <case>: the program that x_session_program_pid names answers after the
# web-page button and ends with exit code 0.
survives_web_button() {
    local case=$1 pid=$x_session_program_pid status=0
    if ! error_box_after_web_button 2>/dev/null; then
        if alive "$pid"; then
            kill -s KILL "$pid" # it no longer answers, not even to SIGTERM
            wait "$pid" 2>/dev/null || true
            x_session_program_pid=
            fail "$case: the program stopped answering after the web-page button"
        fi
        wait "$pid" || status=$?
        x_session_program_pid=
        fail "$case: the program ended with status $status after the web-page button"
    fi
    xdotool windowactivate --sync "$(error_box)" key --clearmodifiers Return
    x_session_poll "$step_timeout" bash -c "! xdotool search --onlyvisible --name '^Error\$'" ||
        fail "$case: the error box did not close"
    program_window_close || fail "$case: Alt+F4 did not end the program with exit code 0"
    log "$case: the program answered after the warning and ended with exit code 0"
}

need_tools Xvfb openbox xdotool
x_session_start "$scratch" openbox || fail "no X session"

# No browser on the search path and none named: Qt can only warn.
mkdir "$scratch/no-browser"
no_browser=(env -u BROWSER -u DEFAULT_BROWSER PATH="$scratch/no-browser" "$program")

fifo=$scratch/output
mkfifo "$fifo"
cat "$fifo" >"$scratch/vellaro.log" &
reader=$!
x_session_launch "$fifo" "${no_browser[@]}"
program_window_find || fail "broken pipe: no window"
kill "$reader"
wait "$reader" 2>/dev/null || true
survives_web_button "broken pipe"

"${no_browser[@]}" <&- >"$scratch/vellaro.log" 2>&- &
x_session_program_pid=$!
program_window_find || fail "closed standard input and error: no window"
survives_web_button "closed standard input and error"
log "passed"
