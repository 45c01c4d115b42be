#!/usr/bin/env bash
# One line of 10^7 characters pasted into the log of the real program under Xvfb and
# openbox, for each script given: the program must take it, take a letter typed after it
# and a press of +, and show all three in its log, each step within a generous bound; then
# fall back to idle with the caret at the line's end (it used to lay out and draw the whole
# line at every blink of the caret, 100 % of a core) and close with exit code 0. Scripts:
# letters, digits, combining (letters with a combining accent), hebrew, tabs.
#
#   e2e_log_long_line.sh <path to vellaro> [script...]
set -euo pipefail

program=$(realpath "$1")
shift
scripts=("$@")
((${#scripts[@]})) || scripts=(letters digits combining hebrew tabs)
readonly size=10000000
readonly step_bound=30 # seconds; a paste of 10^7 characters once took up to 21 s, now under 0.2 s
readonly idle_bound=10 # per cent of one core over idle_seconds, with the caret in the line
readonly idle_seconds=4 # eight blinks of the caret; the whole line laid out at each took over 40 %

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

keys() { xdotool key --clearmodifiers --delay 30 "$@"; }

# make_line <script> <file>: one line of $size UTF-16 code units, no line break.
make_line() {
    python3 - "$1" "$2" "$size" <<'PY'
import sys
script, path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
unit = {"letters": "a", "digits": "0123456789", "combining": "e\u0301",
        "hebrew": "\u05d0\u05d1\u05d2 ", "tabs": "ab\t"}[script]
open(path, "w", encoding="utf-8").write((unit * (size // len(unit) + 1))[:size])
PY
}

# copy_log <file>: the whole log, copied from it, into file; false when no copy came.
copy_log() {
    alive "$pid" || return 1
    control_text "${memo1_spot[@]}" >"$1"
    [[ -s $1 ]]
}

need_tools Xvfb openbox xdotool xclip python3
x_session_start "$scratch" openbox || fail "no X session"
for script in "${scripts[@]}"; do
    make_line "$script" "$scratch/line"
    bytes=$(stat -c %s "$scratch/line") # the line in UTF-8, as the copy comes
    x_session_launch "$scratch/vellaro.log" env QT_LOGGING_RULES=vellaro.clipboard.debug=true "$program"
    pid=$x_session_program_pid
    program_window_find || fail "$script: no window"
    click_at "${edit1_spot[@]}"
    xdotool type 2
    click_at "${edit2_spot[@]}"
    xdotool type 3
    xclip -selection clipboard -i "$scratch/line"
    click_at "${memo1_spot[@]}"
    start=$SECONDS
    keys ctrl+v
    # The copies below take the clipboard from xclip: not before the paste has come.
    x_session_poll "$step_bound" grep -q 'the owner answered' "$scratch/vellaro.log" ||
        fail "$script: the paste did not come within ${step_bound}s"
    keys ctrl+End
    xdotool type x
    click_at "${button1_spot[@]}"
    expected=$'x\n2+3=5'
    tail=
    # The answer: the log is the pasted line, the typed letter and the press's line.
    while ((SECONDS - start < 3 * step_bound)); do
        alive "$pid" || fail "$script: the program died"
        copy_log "$scratch/copied" && tail=$(tail -c ${#expected} "$scratch/copied")
        [[ $tail == "$expected" && $(stat -c %s "$scratch/copied") -eq $((bytes + ${#expected})) ]] && break
        sleep 1
    done
    [[ $tail == "$expected" ]] ||
        fail "$script: within $((3 * step_bound))s the log does not end in the letter and the press's line (it ends '${tail:0:40}')"
    cmp -s -n "$bytes" "$scratch/line" "$scratch/copied" ||
        fail "$script: the log does not start with the pasted line ($(stat -c %s "$scratch/copied") bytes copied)"
    log "$script: $size characters pasted, a letter typed, + pressed: all in the log after $((SECONDS - start))s"
    click_at "${memo1_spot[@]}"
    keys ctrl+Home End
    program_window_settled
    idle=$(x_session_cpu "$pid" "$idle_seconds")
    log "$script: ${idle}% CPU over ${idle_seconds}s with the caret at the line's end"
    [[ -n ${VELLARO_E2E_SANITIZED:-} ]] ||
        awk -v i="$idle" -v b="$idle_bound" 'BEGIN { exit !(i <= b) }' || fail "$script: ${idle}% CPU while idle, over ${idle_bound}%"

    program_window_close || fail "$script: Alt+F4 did not end the program with exit code 0"
done
log "passed"
