#!/usr/bin/env bash
# The log never loses a line, in the real program under Xvfb and openbox with real X input:
# 10 undos after 5 presses keep all 5 lines; the user's own edits between presses are
# undone and redone without taking a line; and a paste (Ctrl+V, Shift+Insert, the middle
# button) from an owner of the clipboard or the selection that has stopped answering leaves
# the program running, its lines intact (today's program dies of SIGSEGV in each).
#
#   e2e_log.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

owner_pid=
stop_owner() {
    if [[ -n $owner_pid ]]; then
        kill -CONT "$owner_pid" 2>/dev/null || true
        kill -KILL "$owner_pid" 2>/dev/null || true
        wait "$owner_pid" 2>/dev/null || true
        owner_pid=
    fi
}
trap 'stop_owner; x_session_stop; rm -rf "$scratch"' EXIT

keys() { xdotool key --clearmodifiers --delay 30 "$@"; }

# expect_log <what> <expected text>
expect_log() {
    local text
    text=$(control_text "${memo1_spot[@]}")
    [[ $text == "$2" ]] || fail "$1: the log reads '$text', expected '$2'"
    log "$1: the log reads as expected (${SECONDS}s)"
}

# press: a click on +, and a pause past the double-click interval (0.4 s): two quick clicks on
# the button are one press.
press() {
    click_at "${button1_spot[@]}"
    sleep 0.5
}

# given_up <way>: the program has given up as many pastes as ways tried so far, this one too.
given_ups=0
given_up() {
    (($(grep -c 'did not answer in time; nothing pasted' "$scratch/vellaro.log") > given_ups)) || return 1
    ((++given_ups))
}

need_tools Xvfb openbox xdotool xclip
x_session_start "$scratch" openbox || fail "no X session"
x_session_launch "$scratch/vellaro.log" env QT_LOGGING_RULES=vellaro.clipboard.debug=true "$program"
pid=$x_session_program_pid
program_window_find || fail "no window"

click_at "${edit1_spot[@]}"
xdotool type 2
click_at "${edit2_spot[@]}"
xdotool type 3
for _ in 1 2 3 4 5; do press; done
five=$'2+3=5\n2+3=5\n2+3=5\n2+3=5\n2+3=5'
expect_log "5 presses" "$five"

click_at "${memo1_spot[@]}"
keys ctrl+End
for _ in $(seq 10); do keys ctrl+z; done
expect_log "10 undos after 5 presses" "$five"
for _ in $(seq 10); do keys ctrl+shift+z; done
expect_log "10 redos after them" "$five"

# The user's own edits between presses: typed at the end of the log, then a press, twice.
click_at "${memo1_spot[@]}"
keys ctrl+End
xdotool type ' a'
press
click_at "${memo1_spot[@]}"
keys ctrl+End
xdotool type ' b'
press
edited=$'2+3=5\n2+3=5\n2+3=5\n2+3=5\n2+3=5 a\n2+3=5 b\n2+3=5'
expect_log "typed between presses" "$edited"
seven=$'2+3=5\n2+3=5\n2+3=5\n2+3=5\n2+3=5\n2+3=5\n2+3=5'
click_at "${memo1_spot[@]}"
for _ in $(seq 10); do keys ctrl+z; done
expect_log "10 undos after the typing" "$seven"
for _ in $(seq 10); do keys ctrl+shift+z; done
expect_log "10 redos after them" "$edited"

# A clipboard owner that has stopped answering: the paste gives up, the program lives on.
printf 'never pasted' >"$scratch/text"
for way in ctrl+v shift+Insert middle; do
    selection=clipboard
    [[ $way == middle ]] && selection=primary
    xclip -selection "$selection" -i -quiet "$scratch/text" >/dev/null 2>&1 &
    owner_pid=$!
    x_session_poll 10 eval '[[ $(xclip -selection "$selection" -out) == "never pasted" ]]' ||
        fail "xclip did not take the $selection selection"
    kill -STOP "$owner_pid"
    click_at "${memo1_spot[@]}"
    keys ctrl+End
    if [[ $way == middle ]]; then
        xdotool click 2
    else
        keys "$way"
    fi
    # The crash came when the paste was given up: that moment is waited for.
    x_session_poll 20 given_up "$way" || fail "$way from an owner that does not answer: not given up within 20s"
    alive "$pid" || fail "$way from an owner that does not answer: the program died"
    stop_owner
    log "$way from an owner that does not answer: the program lives (${SECONDS}s)"
done
expect_log "after the pastes from the owner that does not answer" "$edited"

program_window_close || fail "Alt+F4 did not end the program with exit code 0"
log "passed"
