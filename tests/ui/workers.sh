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
source "$(dirname "${BASH_SOURCE[0]}")/runs.sh"
await_runs "$scratch" "${pids[@]}"
echo "runs: $((runs - failed_runs)) of $runs passed"
((failed_runs == 0))
