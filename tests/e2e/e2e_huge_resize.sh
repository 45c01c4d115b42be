#!/usr/bin/env bash
# The real program under Xvfb asked to take a size far beyond any screen, 40000 x 40000, as a
# client that sends the window an X ConfigureWindow request may ask: first through openbox,
# which passes the request on under the window's size hints, then with no window manager, so
# the X server applies it at once. Each time the window ends no larger than the screen
# (1024 x 768 here), the program's peak memory grows by less than a bounded amount, and it
# still answers: an unreadable field brings up the error box. SIGTERM ends it with exit 0.
# Last, on a screen smaller than the window, the window keeps its own size: the bound never
# shrinks it below that.
#
#   e2e_huge_resize.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_logs=(vellaro openbox)

# A window as large as the screen needs a backing store of 3 MB; 40000 x 40000 needs 6.4 GB.
readonly growth_bound_kb=$((256 * 1024))
readonly screen_width=1024 screen_height=768

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"; }

# answers: an unreadable Edit1 and + bring up the error box, which Return closes.
answers() {
    click_at "${edit1_spot[@]}" &&
        xdotool key --clearmodifiers ctrl+a BackSpace &&
        xdotool type --delay 20 'abc' &&
        click_at "${button1_spot[@]}" &&
        x_session_poll "$step_timeout" error_box || return 1
    xdotool windowactivate --sync "$(error_box)" key --clearmodifiers Return 2>/dev/null ||
        xdotool key --window "$(error_box)" Return
    x_session_poll "$step_timeout" bash -c "! xdotool search --onlyvisible --name '^Error\$'"
}

# resize_huge <how>: asks 40000 x 40000, then checks size, memory and answer.
resize_huge() {
    local how=$1 before after start took width height
    before=$(peak_kb)
    start=$(date +%s.%N)
    xdotool windowsize "$program_window" 40000 40000
    answers 2>/dev/null || {
        alive "$pid" || fail "$how: the program died"
        fail "$how: no answer after the request"
    }
    took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
    after=$(peak_kb)
    read -r width height < <(xwininfo -id "$program_window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    log "$how: ${width}x${height}, peak memory ${before} kB -> ${after} kB, answered after ${took}s"
    ((after - before < growth_bound_kb)) ||
        fail "$how: peak memory grew by $((after - before)) kB, bound $growth_bound_kb kB"
    ((width <= screen_width && height <= screen_height)) ||
        fail "$how: the window is ${width}x${height}, larger than the ${screen_width}x${screen_height} screen"
}

# wm_gone: the window that names the window manager on the root is gone with its connection
# (the root's property stays behind).
wm_gone() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK | grep -o '0x[0-9a-f]*$') || return 0
    ! xwininfo -id "$check" >/dev/null 2>&1
}

need_tools Xvfb openbox xdotool xwininfo
X_SESSION_SCREEN=${screen_width}x${screen_height}x24 x_session_start "$scratch" openbox || fail "no X session"
x_session_launch "$scratch/vellaro.log" "$program"
pid=$x_session_program_pid
program_window_find || fail "no window"

resize_huge "through openbox"

# The window manager goes; the window stays, and requests reach the X server unchecked.
kill "${x_session_pids[1]}"
wait "${x_session_pids[1]}" 2>/dev/null || true
unset 'x_session_pids[1]'
x_session_poll "$step_timeout" wm_gone || fail "the window manager's check window outlived it by ${step_timeout}s"
resize_huge "with no window manager"

kill -s TERM "$pid"
expect_exit_0 "$pid" "SIGTERM"

x_session_stop
mkdir "$scratch/small"
X_SESSION_SCREEN=200x200x24 x_session_start "$scratch/small" openbox || fail "no X session on the small screen"
x_session_launch "$scratch/vellaro.log" "$program"
pid=$x_session_program_pid
program_window_find || fail "no window on the small screen"
size=$(xwininfo -id "$program_window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
log "on a 200x200 screen the window is $size"
[[ $size == 250x336 ]] || fail "on a 200x200 screen the window is $size, not its own 250x336"
kill -s TERM "$pid"
expect_exit_0 "$pid" "SIGTERM"
log "passed"
