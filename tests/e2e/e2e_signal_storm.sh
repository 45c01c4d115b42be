#!/usr/bin/env bash
# The real program under Xvfb and openbox, asked to go by a storm of signals: two to fifty of
# SIGTERM, SIGINT and SIGHUP in any order, 0 to 20 ms apart, as a session that repeats its
# request, a terminal's Ctrl+C held down, or a shutdown that sends SIGHUP after SIGTERM do.
# The later ones come while the window closes and Qt tears down; every storm still ends with
# exit code 0. First a table of short storms around that teardown, then seeded random ones,
# some with an error box up. The storms are dealt out to sessions side by side, each with a
# window manager of its own: most of their time goes to starting the program.
#
#   e2e_signal_storm.sh <path to vellaro> [<seed> [<random storms> [<sessions> [<session>]]]]
set -euo pipefail

program=$(realpath "$1")
seed=${2:-${VELLARO_E2E_SEED:-20261225}}
storms=${3:-24}
readonly sessions=${4:-4}
session=${5:-}
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
storm=$(dirname "${BASH_SOURCE[0]}")/signal_storm.py

# storm_once <label> <box: yes|no> <signal> <pause ms> ...
storm_once() {
    local label=$1 box=$2
    shift 2
    x_session_launch "$scratch/vellaro.log" "$program"
    local pid=$x_session_program_pid
    program_window_find || fail "$label: no window"
    if [[ $box == yes ]]; then
        click_at "${edit1_spot[@]}"
        xdotool type --delay 20 'abc'
        click_at "${button1_spot[@]}"
        x_session_poll "$step_timeout" error_box || fail "$label: no error box came up"
    fi
    python3 "$storm" "$pid" "$@"
    expect_exit_0 "$pid" "$label, box $box: $*"
}

need_tools Xvfb openbox xdotool python3
if [[ -z $session ]]; then
    side_by_side session bash "$0" "$program" "$seed" "$storms" "$sessions" -- $(seq 0 $((sessions - 1)))
    log "passed"
    exit 0
fi
e2e_name+=" (session $session of $sessions)"
x_session_start "$scratch" openbox || fail "no X session"

# mine <index>: whether the storm of that index, counted over the table and the random ones,
# is this session's.
mine() { (($1 % sessions == session)); }

# A second signal a few milliseconds after the first comes while Qt is being torn down.
table=(
    "TERM 2 HUP 0"
    "TERM 3 HUP 0"
    "TERM 4 HUP 0"
    "HUP 1 TERM 0"
    "INT 0 INT 0"
    "TERM 0 INT 0 HUP 0"
    "INT 5 HUP 5 TERM 0"
    "TERM 10 TERM 0"
)
played=0
for i in "${!table[@]}"; do
    mine "$i" || continue
    # shellcheck disable=SC2086 # the row is the list of signals and pauses
    storm_once "storm '${table[i]}'" no ${table[i]}
    ((played += 1))
done
log "$played storms of the table: exit code 0 each"

names=(TERM INT HUP)
RANDOM=$seed
for ((i = 1; i <= storms; i++)); do
    count=$((2 + RANDOM % 49))
    plan=()
    for ((n = 0; n < count; n++)); do
        plan+=("${names[RANDOM % 3]}" $((RANDOM % 21)))
    done
    box=no
    ((RANDOM % 4 == 0)) && box=yes
    mine $((${#table[@]} + i - 1)) || continue
    storm_once "random storm $i of seed $seed ($count signals)" "$box" "${plan[@]}"
    ((played += 1))
done
log "$played storms in all, of the table and of the $storms random ones of seed $seed: exit code 0 each"
log "passed"
