#!/usr/bin/env bash
# A text of a million characters pasted into each field of the real program under Xvfb and
# openbox, then +: the error box must come up within a generous bound, name the text
# shortened in the middle (its first and last 30 characters around an ellipsis), and once
# it is closed the program, the focus in the long field, must fall back to idle. Each field
# in a session of its own, side by side (most of the time goes to the seconds of idle
# measured); a field named runs alone.
#
#   e2e_long_paste.sh <path to vellaro> [Edit1|Edit2]
set -euo pipefail

program=$(realpath "$1")
readonly box_bound=3       # seconds; the box used to take 4 to 7 s at this length, then 4 s to paint
readonly idle_bound=10     # per cent of one core over idle_seconds; it used to be 30
readonly idle_seconds=5

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# fill <spot x> <spot y> <text file>: replaces a field's text by pasting the file.
fill() {
    xclip -selection clipboard -i "$3"
    click_at "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+v
}

need_tools Xvfb openbox xdotool xclip
fields=(Edit1 Edit2)
if [[ -z ${2:-} ]]; then
    side_by_side field bash "$0" "$program" -- "${fields[@]}"
    log "passed"
    exit 0
fi
fields=("$2")
e2e_name+=" ($2)"
x_session_start "$scratch" openbox || fail "no X session"
x_session_launch "$scratch/vellaro.log" "$program"
pid=$x_session_program_pid
program_window_find || fail "no window to paste into"

# x, 999,998 sevens, y: 10^6 characters; the box keeps 30 at each end.
{ printf x; head -c 999998 /dev/zero | tr '\0' 7; printf y; } >"$scratch/long"
printf 1 >"$scratch/one"
sevens=$(printf '7%.0s' {1..29})
expected="'x$sevens…${sevens}y' is not a valid floating point value."

for field in "${fields[@]}"; do
    if [[ $field == Edit1 ]]; then
        fill "${edit2_spot[@]}" "$scratch/one"
        fill "${edit1_spot[@]}" "$scratch/long"
        spot=("${edit1_spot[@]}")
    else
        fill "${edit1_spot[@]}" "$scratch/one"
        fill "${edit2_spot[@]}" "$scratch/long"
        spot=("${edit2_spot[@]}")
    fi
    start=$(date +%s.%N)
    click_at "${button1_spot[@]}"
    x_session_poll "$step_timeout" error_box || fail "$field: no error box within ${step_timeout}s"
    took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
    log "$field: the box came up ${took}s after the click"
    awk -v t="$took" -v b="$box_bound" 'BEGIN { exit !(t <= b) }' || fail "$field: the box took ${took}s, over ${box_bound}s"

    # The box copies its caption and text with Ctrl+C.
    box=$(error_box)
    xdotool windowactivate --sync "$box" key --clearmodifiers ctrl+c
    program_window_settled
    text=$(timeout 5 xclip -selection clipboard -out | grep "is not a valid" || true)
    [[ $text == "$expected" ]] || fail "$field: the box reads '${text:0:200}', expected '$expected'"
    log "$field: the box reads '$text'"
    xdotool key --clearmodifiers Return
    x_session_poll "$step_timeout" bash -c "! xdotool search --onlyvisible --name '^Error\$'" || fail "the box did not close"

    click_at "${spot[@]}"
    program_window_settled
    idle=$(x_session_cpu "$pid" "$idle_seconds")
    log "$field: ${idle}% CPU over ${idle_seconds}s with the focus in the field"
    awk -v i="$idle" -v b="$idle_bound" 'BEGIN { exit !(i <= b) }' || fail "$field: ${idle}% CPU while idle, over ${idle_bound}%"
done

xdotool windowactivate --sync "$program_window" key --clearmodifiers alt+F4
expect_exit_0 "$pid" "Alt+F4"
log "passed"
