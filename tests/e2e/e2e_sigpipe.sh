#!/usr/bin/env bash
# The real program under Xvfb and openbox with its standard output and error on a pipe whose
# reader has gone, as when it was started from a pipeline that ended. There is no browser to
# find, so the web-page button makes Qt write a warning into that pipe: the write fails and
# the program goes on. It shows an error box afterwards, proof that it handled the click, and
# Alt+F4 still ends it with exit code 0.
#
#   e2e_sigpipe.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# Where the web-page button lies in the client area, in logical pixels.
readonly button6_spot=(192 299)

need_tools Xvfb openbox xdotool
x_session_start "$scratch" openbox || fail "no X session"

# No browser on the search path and none named: Qt can only warn.
mkdir "$scratch/no-browser"
fifo=$scratch/output
mkfifo "$fifo"
cat "$fifo" >"$scratch/vellaro.log" &
reader=$!
x_session_launch "$fifo" env -u BROWSER -u DEFAULT_BROWSER PATH="$scratch/no-browser" "$program"
pid=$x_session_program_pid
program_window_find || fail "no window"

kill "$reader"
wait "$reader" 2>/dev/null || true
log "the reader of the program's output is gone"

# error_box_after_web_button: clicks the web-page button, then brings up an error box.
error_box_after_web_button() {
    click_at "${button6_spot[@]}" &&
        click_at "${edit1_spot[@]}" &&
        xdotool type --delay 20 'abc' &&
        click_at "${button1_spot[@]}" &&
        x_session_poll "$step_timeout" error_box
}

if ! error_box_after_web_button 2>/dev/null; then
    alive "$pid" && fail "no error box came up after the web-page button"
    status=0
    wait "$pid" || status=$?
    x_session_program_pid=
    fail "the program ended with status $status after the web-page button"
fi
log "the program lives on after writing into the broken pipe"

xdotool windowactivate --sync "$(error_box)" key --clearmodifiers Return
x_session_poll "$step_timeout" bash -c "! xdotool search --onlyvisible --name '^Error\$'" ||
    fail "the error box did not close"
program_window_close || fail "Alt+F4 did not end the program with exit code 0"
log "passed"
