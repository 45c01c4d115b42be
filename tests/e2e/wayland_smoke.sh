#!/usr/bin/env bash
# The real program on Qt's native Wayland backend, under a headless weston, with no X server
# to fall back to. Checks the app id it gives the compositor (the desktop entry's name), then
# drives it through AT-SPI, since no X tool reaches a Wayland window: the eleven controls,
# 2 and 3 typed into the fields, + pressed, the log reading 2+3=5. Then it ends the program
# as a session does, with SIGTERM, and expects exit code 0.
#
#   wayland_smoke.sh <path to vellaro> <desktop entry> [atspi_press.py]
set -euo pipefail

program=$(realpath "$1")
desktop_entry=$(basename "$2" .desktop)
here=$(dirname "${BASH_SOURCE[0]}")
driver=${3:-$here/atspi_press.py}
pids=()

# The shared helpers; this test runs no X server, and cleanup ends what it starts itself.
source "$here/e2e_common.sh"
e2e_logs=(weston dbus vellaro)
# Without the protocol trace of WAYLAND_DEBUG, which would drown the rest.
e2e_show_log() { grep -v '^\[' "$1" | tail -n 30; }

cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

need_tools weston dbus-daemon /usr/bin/python3
[[ -n $(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null) ]] ||
    fail "Qt's Wayland platform plugin is not installed (qt6-wayland)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (python3-pyatspi)"

# Nothing of a surrounding session: no X server, no bus, no settings.
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_QPA_PLATFORMTHEME
export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"

socket=vellaro-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config >"$scratch/weston.log" 2>&1 &
pids+=($!)
x_session_poll 15 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not come up"
log "weston on $socket"

# A session bus of our own; the accessibility bus and its registry start on demand from it.
start_session_bus pids

WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 WAYLAND_DEBUG=client \
    "$program" >"$scratch/vellaro.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# WAYLAND_DEBUG names an object xdg_toplevel@15 in libwayland 1.21 (Debian 12), xdg_toplevel#15 in
# 1.23 (Debian 13).
x_session_poll 20 grep -q 'xdg_toplevel[@#][0-9]*\.set_app_id' "$scratch/vellaro.log" ||
    fail "the program made no xdg_toplevel on the Wayland display"
app_id=$(sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$scratch/vellaro.log" | tail -n 1)
log "app id '$app_id'"
[[ $app_id == "$desktop_entry" ]] || fail "app id '$app_id' is not the desktop entry's name '$desktop_entry'"

/usr/bin/python3 "$driver" || fail "the window does not work through AT-SPI"

alive "$program_pid" || fail "the program ended by itself"

# weston 10's headless backend has no input devices, and nothing outside the compositor can
# ask a window to close, so the close comes the way a session's does.
kill -TERM "$program_pid"
expect_exit_0 "$program_pid" SIGTERM
log "passed: app id $app_id, eleven controls, 2+3=5 logged, exit code 0 after SIGTERM"
