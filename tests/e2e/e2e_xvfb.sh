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
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_logs=(xvfb openbox vellaro)
e2e_failure_shot=$workdir/e2e_xvfb-failure.png

[[ -x $program ]] || fail "no program at $program"
need_tools Xvfb openbox xdotool xclip xprop xwininfo import

log "starting Xvfb and openbox"
x_session_start "$scratch" openbox || fail "no X session"
log "display $DISPLAY"

log "starting $program"
x_session_launch "$scratch/vellaro.log" "$program"
program_pid=$x_session_program_pid

program_window_find || fail "no window to drive"
geometry=$(xdotool getwindowgeometry "$program_window")
log "window $program_window: ${geometry//$'\n'/; }"
grep -q 'Geometry: 250x336' <<<"$geometry" || fail "client area is not 250x336"
# The window icon comes from the program's resources; without them openbox would show its own.
icons=$(xprop -id "$program_window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
log "window icons: $icons"
for size in 16 32 48; do
    grep -q "Icon ($size x $size)" <<<"$icons" || fail "the window has no ${size}x${size} icon"
done

[[ -z $(control_text "${memo1_spot[@]}") ]] || fail "the log is not empty at start"

log "typing 2 and 3, clicking +"
click_at "${edit1_spot[@]}"
xdotool type --delay 30 '2'
click_at "${edit2_spot[@]}"
xdotool type --delay 30 '3'
click_at "${button1_spot[@]}"

text=$(control_text "${memo1_spot[@]}")
[[ $text == "2+3=5" ]] || fail "the log reads '$text', expected '2+3=5'"
log "the log reads '$text'"

log "closing the window with Alt+F4"
xdotool windowactivate --sync "$program_window" key --clearmodifiers alt+F4
expect_exit_0 "$program_pid" "Alt+F4"

log "passed: 2+3=5 logged, exit code 0"
