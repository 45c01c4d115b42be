#!/usr/bin/env bash
# Drags in the log against Qt's plain text edit, with the real pointer under Xvfb and
# openbox (edit_pair log: the two side by side): a press on the empty space below the text
# with the end of the text selected, a press at the end of a line selected by a triple click,
# and a press inside the selection, each dragged a little and let go, then a letter typed.
# Both must end with the same text: the plain text edit drops its own selection onto
# itself, which takes the selection away and leaves the caret after the text. Each script in
# a session of its own, side by side (most of their time goes to the pauses of the drags and
# the clicks); a script named runs alone.
#
#   e2e_log_drag.sh <path to vellaro> <path to edit_pair> [<script>]
set -euo pipefail

pair=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

scripts=(below_the_text triple_click_then_its_end inside_the_selection)
need_tools Xvfb openbox xdotool xclip
if [[ -z ${3:-} ]]; then
    side_by_side script bash "$0" "$1" "$pair" -- "${scripts[@]}"
    log "passed: ${#scripts[@]} drags end in the log as in the plain text edit"
    exit 0
fi
scripts=("$3")
x_session_start "$scratch" openbox || fail "no X session"
x_session_launch "$scratch/pair.log" "$pair" log
x_session_poll 20 grep -q '^log ' "$scratch/pair.log" || fail "edit_pair did not come up"
read -r _ plain_x plain_y < <(grep '^plain ' "$scratch/pair.log")
read -r _ log_x log_y < <(grep '^log ' "$scratch/pair.log")

keys() { xdotool key --clearmodifiers --delay 40 "$@"; }
# at <editor> <x> <y>: the screen point of a point of the editor's text area.
at() {
    if [[ $1 == plain ]]; then echo $((plain_x + $2)) $((plain_y + $3)); else echo $((log_x + $2)) $((log_y + $3)); fi
}
# drag <editor> <from x> <from y> <to x> <to y>: the left button held from one point to the other.
drag() {
    local from to
    from=$(at "$1" "$2" "$3")
    to=$(at "$1" "$4" "$5")
    # shellcheck disable=SC2086
    xdotool mousemove $from mousedown 1
    sleep 0.2
    local x=${from% *} y=${from#* }
    for step in 1 2 3 4 5; do
        xdotool mousemove $((x + (${to% *} - x) * step / 5)) $((y + (${to#* } - y) * step / 5))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
}
# text_of <editor>: its whole text, through the clipboard.
text_of() {
    # shellcheck disable=SC2046
    xdotool mousemove $(at "$1" 120 100) click 1
    keys ctrl+a ctrl+c
    sleep 0.3
    timeout 10 xclip -selection clipboard -out || true
}
# prepare <editor> <text...>: the text typed into an emptied editor.
prepare() {
    # shellcheck disable=SC2046
    xdotool mousemove $(at "$1" 120 100) click 1
    keys ctrl+a Delete
    xdotool type --delay 30 "$2"
}

below_the_text() {
    prepare "$1" 'abc def'
    keys shift+Left shift+Left shift+Left
    drag "$1" 30 90 70 95
    keys x
}
triple_click_then_its_end() {
    prepare "$1" 'abc def'
    keys Return
    xdotool type --delay 30 'ghi'
    # shellcheck disable=SC2046
    xdotool mousemove $(at "$1" 12 10) click --repeat 3 --delay 60 1
    sleep 0.6
    drag "$1" 5 22 1 29
    keys x
}
inside_the_selection() {
    prepare "$1" 'abc def ghi'
    keys Home shift+End
    drag "$1" 20 10 60 12
    keys x
}

for script in "${scripts[@]}"; do
    "$script" plain
    want=$(text_of plain)
    "$script" log
    got=$(text_of log)
    log "$script: the plain text edit reads '${want//$'\n'/\\n}', the log '${got//$'\n'/\\n}'"
    [[ $got == "$want" ]] || failed+=("$script: the log reads '$got', the plain text edit '$want'")
done
fail_if_any
log "passed: $3"
