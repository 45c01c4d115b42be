#!/usr/bin/env bash
# Runs a test program several times at once, each run told its number in VELLARO_PARITY_WORKER,
# and fails when any run fails. For suites that spend their time waiting on the editors' own
# timers (a third click, the scroll while the mouse is held past an edge): the runs share the
# cores instead of taking turns. Each run's output follows, in order, under its number.
#
#   tests/ui/workers.sh <runs> <program> [arguments...]
set -uo pipefail
runs=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pids=()
for ((k = 0; k < runs; k++)); do
    VELLARO_PARITY_WORKER=$k "$@" >"$scratch/$k.log" 2>&1 &
    pids+=($!)
done
failed=0
for ((k = 0; k < runs; k++)); do
    status=0
    wait "${pids[k]}" || status=$?
    echo "--- run $k of $runs: exit code $status"
    cat "$scratch/$k.log"
    ((status == 0)) || failed=$((failed + 1))
done
echo "runs: $((runs - failed)) of $runs passed"
((failed == 0))
