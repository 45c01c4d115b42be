#!/usr/bin/env bash
# How long the real program on Qt's Wayland backend freezes when the clipboard's owner never
# answers: a measurement, not a test. weston runs on its X11 backend inside Xvfb, so that
# real keys (xdotool) reach its clients. One instance of the program copies a text and is
# stopped (SIGSTOP, as Ctrl+Z stops a program). A second pastes and types on: how late its
# keys reach its event loop, from the protocol trace. A third is sent SIGTERM while two such
# pastes wait: how soon it ends. Once the owner goes on, a fourth pastes its text (read back
# through AT-SPI). Qt's Wayland clipboard waits a second per type it tries, and the program
# takes the text through it on Wayland: weston honours a request for the selection only on
# the newest offer made to a client, which is Qt's, so a data device of the program's own
# cannot ask instead.
#
#   bench/clipboard/wayland_hung_owner.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "${BASH_SOURCE[0]}")
reader=$here/atspi_text.py
readonly exit_limit=20 # seconds to wait for the exit after SIGTERM
pids=()

source "$here/../../tests/e2e/e2e_common.sh"
e2e_logs=(weston dbus owner paster leaver reader)
e2e_show_log() { grep -v '^\[' "$1" | tail -n 30; }
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -CONT "${pids[i]}" 2>/dev/null || true
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    x_session_stop
    rm -rf "$scratch"
}
trap cleanup EXIT

need_tools Xvfb xdotool weston dbus-daemon /usr/bin/python3
[[ -n $(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-generic.so' 2>/dev/null) ]] ||
    fail "Qt's Wayland platform plugin is not installed (qt6-wayland)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (python3-pyatspi)"

x_session_start "$scratch" || fail "no X session for weston"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
socket=vellaro-$$
weston --backend=x11-backend.so --socket="$socket" --no-config --width=800 --height=600 >"$scratch/weston.log" 2>&1 &
pids+=($!)
x_session_poll 15 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not come up"
start_session_bus pids
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# start <name>: a program on weston, which gives the new window the keyboard; then Tab
# Tab puts the focus in its first field.
start() {
    local name=$1
    shift
    env "$@" "$program" >"$scratch/$name.log" 2>&1 &
    pids+=($!)
    started=$!
    # Its text is on the accessibility bus once the window is up.
    timeout 30 /usr/bin/python3 "$reader" "$started" 1 >/dev/null || fail "$name: no window on weston"
    sleep 0.5
    xdotool key --clearmodifiers Tab Tab
}

# edit1_of <pid>: the text of that program's first field.
edit1_of() { timeout 30 /usr/bin/python3 "$reader" "$1" 1; }

start owner
owner=$started
xdotool type --delay 20 12
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.5
kill -STOP "$owner"
log "the owner copied '12' and stopped"

start paster WAYLAND_DEBUG=client
keys_before=$(grep -c 'wl_keyboard@[0-9]*\.key(' "$scratch/paster.log" || true)
xdotool key --clearmodifiers ctrl+v
xdotool type --delay 20 345
sleep 3
# How late each key came to the program's event loop: its time of dispatch in the
# protocol trace against the compositor's time stamp, both in ms, from the first key on.
lag=$(grep 'wl_keyboard@[0-9]*\.key(' "$scratch/paster.log" | tail -n +"$((keys_before + 1))" |
    sed 's/^\[ *\([0-9.]*\)\].*key([0-9]*, \([0-9]*\),.*/\1 \2/' |
    awk 'NR == 1 { c0 = $1; t0 = $2 } { l = ($1 - c0) - ($2 - t0); if (l > max) max = l } END { printf "%d", max }')
[[ -n $lag ]] || fail "no keys in the protocol trace"
log "keys typed after a paste from the stopped owner came up to $lag ms late"

start leaver
leaver=$started
xdotool key --clearmodifiers ctrl+v ctrl+v
sleep 0.2
kill -TERM "$leaver"
start_ns=$(date +%s%N)
for ((tries = exit_limit * 100; tries > 0; tries--)); do
    alive "$leaver" || break
    sleep 0.01
done
alive "$leaver" && fail "the program is still running ${exit_limit}s after SIGTERM with pastes waiting"
took=$((($(date +%s%N) - start_ns) / 1000000))
status=0
wait "$leaver" || status=$?
log "SIGTERM with two pastes waiting: exit code $status after $took ms"

kill -CONT "$owner"
start reader
xdotool key --clearmodifiers ctrl+v
sleep 1
got=$(edit1_of "$started") || fail "the pasting program's field cannot be read"
log "pasted '$got' from the other program once it went on (it copied '12')"
