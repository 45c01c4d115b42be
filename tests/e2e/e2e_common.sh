# What the end-to-end tests share; source it first, after `set -euo pipefail`. It sources
# x_session.sh and program_window.sh, sets workdir (the working directory), scratch (a
# directory removed on exit, after x_session_stop) and step_timeout, and defines:
#
#   log <message>             a line of progress, after the test's name
#   fail <message>            the failure on stderr, then the end of each log named in e2e_logs
#                             ($scratch/<name>.log; default vellaro) and, if e2e_failure_shot
#                             names a file and a display is open, a screenshot; exits 1
#   fail_if_any               fails with every message gathered in the array failed, if any:
#                             a matrix goes on past a failing row to show the rest
#   need_tools <tool>...      fails unless each tool is installed
#   start_session_bus <array> a session bus of the test's own ($scratch/bus), its address in
#                             DBUS_SESSION_BUS_ADDRESS; its pid goes into the named array, the
#                             list of what the test ends on exit (x_session_pids or its own)
#   alive <pid>
#   expect_exit_0 <pid> <after what>
#                             fails unless the program ends within step_timeout, with exit code 0
#
# A test may redefine e2e_show_log <file>, how fail shows a log.

source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
source "$(dirname "${BASH_SOURCE[0]}")/program_window.sh"

e2e_name=$(basename "$0" .sh)
workdir=$PWD
scratch=$(mktemp -d)
trap 'x_session_stop; rm -rf "$scratch"' EXIT
readonly step_timeout=20

e2e_logs=(vellaro)
e2e_failure_shot=
failed=()

log() { printf '%s: %s\n' "$e2e_name" "$*"; }

e2e_show_log() { tail -n 40 "$1"; }

e2e_failure_details() {
    # Bounded: a server that does not answer must not hold the failure up.
    if [[ -n $e2e_failure_shot && -n ${DISPLAY:-} ]]; then
        timeout 20 import -window root "$e2e_failure_shot" 2>/dev/null &&
            echo "$e2e_name: screenshot of the screen: $e2e_failure_shot" >&2
        echo "--- windows on $DISPLAY" >&2
        timeout 20 xwininfo -root -tree 2>&1 | grep '"' | head -40 >&2 || true
    fi
    local f
    for f in "${e2e_logs[@]}"; do
        if [[ -s $scratch/$f.log ]]; then
            echo "--- $f output" >&2
            e2e_show_log "$scratch/$f.log" >&2 || true
        fi
    done
}

fail() {
    echo "$e2e_name: FAILED: $*" >&2
    e2e_failure_details
    exit 1
}

# side_by_side <noun> <command>... -- <part>...: runs the command once for each part, the part
# as its last argument, all at once, and shows their output one after the other in the parts'
# order; fails naming the parts that failed. For scripts whose parts spend their time waiting.
side_by_side() {
    local noun=$1 command=() parts pids=() failures=() i status
    shift
    while [[ $1 != -- ]]; do
        command+=("$1")
        shift
    done
    shift
    parts=("$@")
    for i in "${!parts[@]}"; do
        "${command[@]}" "${parts[i]}" >"$scratch/$noun-$i.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!parts[@]}"; do
        status=0
        wait "${pids[i]}" || status=$?
        cat "$scratch/$noun-$i.log"
        ((status == 0)) || failures+=("${parts[i]} (exit code $status)")
    done
    ((${#failures[@]} == 0)) || fail "${noun}s that failed: ${failures[*]}"
}

fail_if_any() {
    ((${#failed[@]})) || return 0
    printf '%s: FAILED: %s\n' "$e2e_name" "${failed[@]}" >&2
    e2e_failure_details
    exit 1
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
    done
}

start_session_bus() {
    local -n bus_pids=$1
    dbus-daemon --session --nofork --print-address=3 3>"$scratch/bus" >"$scratch/dbus.log" 2>&1 &
    bus_pids+=($!)
    x_session_poll 15 test -s "$scratch/bus" || fail "no session bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$scratch/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

alive() { kill -0 "$1" 2>/dev/null; }

expect_exit_0() {
    local pid=$1 after=$2 status=0 tries
    for ((tries = step_timeout * 10; tries > 0; tries--)); do
        alive "$pid" || break
        sleep 0.1
    done
    alive "$pid" && fail "the program is still running ${step_timeout}s after $after"
    wait "$pid" || status=$?
    x_session_program_pid=
    ((status == 0)) || fail "exit code $status after $after, expected 0"
}
