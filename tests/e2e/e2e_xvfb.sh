#!/usr/bin/env bash
# End-to-end test of the real program on a real X server: Xvfb with the openbox window manager,
# input through the XTEST extension (xdotool), the log read back through the X clipboard (xclip).
# Checks the window's size and icons, types 2 and 3 into the two fields, clicks +, expects the log to read 2+3=5, closes the window
# with Alt+F4 and expects exit code 0.
#
#   e2e_xvfb.sh <path to vellaro>
#
# On failure it prints the logs of the X server, the window manager and the program and saves a
# screenshot of the whole screen as e2e_xvfb-failure.png in the working directory.
set -euo pipefail

program=$(realpath "$1")
title='Велларо'
workdir=$PWD
scratch=$(mktemp -d)

# Where the spots to click lie in the client area, in logical pixels (the window opens at 100 %).
readonly memo1_spot=(125 60) edit1_spot=(60 148) edit2_spot=(180 148) button1_spot=(38 244)
readonly step_timeout=20

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

log() { printf 'e2e: %s\n' "$*"; }

trap 'x_session_stop; rm -rf "$scratch"' EXIT

fail() {
    echo "e2e: FAILED: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        import -window root "$workdir/e2e_xvfb-failure.png" 2>/dev/null &&
            echo "e2e: screenshot of the screen: $workdir/e2e_xvfb-failure.png" >&2
        echo "--- windows on $DISPLAY" >&2
        xwininfo -root -tree 2>&1 | grep '"' | head -40 >&2 || true
    fi
    local f
    for f in xvfb openbox vellaro; do
        [[ -s $scratch/$f.log ]] && { echo "--- $f output" >&2; tail -n 40 "$scratch/$f.log" >&2; }
    done
    exit 1
}

alive() { kill -0 "$1" 2>/dev/null; }

# click_at <x> <y>: one left click at a point of the program's client area.
click_at() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }

# read_log: the whole text of the log, selected and copied with the keyboard, from the CLIPBOARD.
read_log() {
    click_at "${memo1_spot[@]}"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    timeout 5 xclip -selection clipboard -out
}

[[ -x $program ]] || fail "no program at $program"
for tool in Xvfb openbox xdotool xclip xprop xwininfo import; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done

log "starting Xvfb and openbox"
x_session_start "$scratch" openbox || fail "no X session"
log "display $DISPLAY"

log "starting $program"
x_session_launch "$scratch/vellaro.log" "$program"
program_pid=$x_session_program_pid

window=$(timeout "$step_timeout" xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1) ||
    fail "no visible window titled '$title' within ${step_timeout}s"
[[ $(xdotool getwindowpid "$window") == "$program_pid" ]] || fail "window $window does not belong to the program"
timeout "$step_timeout" xdotool windowactivate --sync "$window" || fail "the window cannot be activated"
geometry=$(xdotool getwindowgeometry "$window")
log "window $window: ${geometry//$'\n'/; }"
grep -q 'Geometry: 250x336' <<<"$geometry" || fail "client area is not 250x336"
# The window icon comes from the program's resources; without them openbox would show its own.
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
log "window icons: $icons"
for size in 16 32 48; do
    grep -q "Icon ($size x $size)" <<<"$icons" || fail "the window has no ${size}x${size} icon"
done

# An empty log copies nothing, so the clipboard has no owner and xclip complains: quiet it.
[[ -z $(read_log 2>/dev/null) ]] || fail "the log is not empty at start"

log "typing 2 and 3, clicking +"
click_at "${edit1_spot[@]}"
xdotool type --delay 30 '2'
click_at "${edit2_spot[@]}"
xdotool type --delay 30 '3'
click_at "${button1_spot[@]}"

text=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
    text=$(read_log) || true
    [[ $text == "2+3=5" ]] && break
    sleep 0.3
done
[[ $text == "2+3=5" ]] || fail "the log reads '$text', expected '2+3=5'"
log "the log reads '$text'"

log "closing the window with Alt+F4"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for ((tries = step_timeout * 10; tries > 0; tries--)); do
    alive "$program_pid" || break
    sleep 0.1
done
alive "$program_pid" && fail "the program is still running ${step_timeout}s after Alt+F4"
status=0
wait "$program_pid" || status=$?
x_session_program_pid=
((status == 0)) || fail "exit code $status, expected 0"

log "passed: 2+3=5 logged, exit code 0"
