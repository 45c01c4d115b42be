#!/usr/bin/env bash
# What a screen reader hears from the log of the real program, on a real X server and
# accessibility bus: the program under Xvfb and openbox with a session bus of its own, its
# log written by + pressed over AT-SPI and typed in with xdotool; atspi_log.py checks the
# news of each edit, the text read by line, word and character, and an edit over the bus.
#
#   e2e_atspi_log.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_common.sh"
e2e_logs=(xvfb openbox dbus vellaro)
e2e_failure_shot=$workdir/e2e_atspi_log-failure.png

need_tools Xvfb openbox xdotool dbus-daemon /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (python3-pyatspi)"

x_session_start "$scratch" openbox || fail "no X session"
start_session_bus x_session_pids
x_session_launch "$scratch/vellaro.log" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=C.UTF-8 "$program"
program_window_find || fail "no window to drive"

/usr/bin/python3 "$here/atspi_log.py" || fail "the log is not heard as it should be over AT-SPI"
log "passed"
