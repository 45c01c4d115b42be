#!/usr/bin/env bash
# What a screen reader hears from the operand field, against a line edit, on a real X server
# and accessibility bus: edit_pair under Xvfb and openbox with a session bus of its own, the
# same seeded key scripts typed (xdotool) into the line edit and into the field, the AT-SPI
# events and text answers of each compared by atspi_events.py.
#
#   e2e_atspi_events.sh <path to edit_pair> [<scripts> [<seed>]]
set -euo pipefail

pair=$(realpath "$1")
scripts=${2:-30}
seed=${3:-12}
here=$(dirname "${BASH_SOURCE[0]}")
program=$pair
source "$here/e2e_common.sh"
e2e_logs=(xvfb openbox dbus edit_pair)
e2e_failure_shot=$workdir/e2e_atspi_events-failure.png

need_tools Xvfb openbox xdotool xmodmap dbus-daemon /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (python3-pyatspi)"

x_session_start "$scratch" openbox || fail "no X session"
start_session_bus x_session_pids

# The scripts' letters that the server's US keymap lacks get keycodes of their own before the
# program starts. Otherwise xdotool binds a spare keycode for each press and takes it back, and
# a client that reads the changed keymap after the key (Qt 6.8's) types nothing.
free=($(xmodmap -pke | awk 'NF == 3 { print $2 }' | tail -n 2))
((${#free[@]} == 2)) || fail "no free keycodes for the scripts' letters"
xmodmap -e "keycode ${free[0]} = Cyrillic_shorti" -e "keycode ${free[1]} = ssharp" || fail "xmodmap failed"

x_session_launch "$scratch/edit_pair.log" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$pair"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^edit pair$' | head -n 1) || true
[[ -n $window ]] || fail "no edit_pair window"
timeout 20 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || fail "edit_pair cannot be activated"

/usr/bin/python3 "$here/atspi_events.py" "$scripts" "$seed" "$window" || fail "the field and the line edit differ over AT-SPI"
log "passed"
