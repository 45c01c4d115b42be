#!/usr/bin/env bash
# Runs the given functions of a Qt Test program in several processes at once, their rows
# dealt out in turn (a function without rows goes to one process whole), and fails when any
# run fails. For suites that spend their time waiting on the editors' timers or on the X
# server rather than on a core. Each run's output follows, in order, under its number.
#
#   tests/ui/spread.sh [--x] <runs> <program> [<function>...] [--whole <function>...]
#
# With no function named, every function of the program. A function after --whole goes to one
# run whole, its rows in their order.
# --x: each run in an X session of its own (under_x.sh): the clipboard and the pointer are the
# server's.
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
under=()
if [[ $1 == --x ]]; then
    under=(bash "$here/under_x.sh")
    shift
fi
runs=$1 program=$2
shift 2
# Seeds drawn for the run (VELLARO_PARITY_SEED=random): once here, so that every process
# plays the rows the listing named.
if [[ ${VELLARO_PARITY_SEED:-} == random ]]; then
    export VELLARO_PARITY_SEED=$((SRANDOM % 1073741824 + 1))
    echo "spread.sh: seeds drawn for this run from VELLARO_PARITY_SEED=$VELLARO_PARITY_SEED"
fi

# The rows as Qt Test lists them, "<class> <function>[ <row>]", without a display; each
# becomes an argument "<function>:<row>" (a row named twice runs twice for one argument).
# Qt Test lists them and exits before the application is torn down, leaving fontconfig's
# set-up to the end of the process: in the sanitizers' tree that is no leak of the suite's.
listing=$(QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    "$program" -datatags 2>/dev/null) || {
    echo "spread.sh: $program -datatags failed" >&2
    exit 1
}
functions=() whole=()
while (($#)) && [[ $1 != --whole ]]; do
    functions+=("$1")
    shift
done
(($#)) && shift && whole=("$@")
((${#functions[@]} + ${#whole[@]})) || mapfile -t functions < <(awk '!seen[$2]++ { print $2 }' <<<"$listing")
cases=()
declare -A taken=()
for function in "${functions[@]}"; do
    found=0
    while IFS= read -r line; do
        rest=${line#* }
        [[ ${rest%% *} == "$function" ]] || continue
        found=1
        one=$function
        [[ $rest == *' '* ]] && one=$function:${rest#* }
        [[ -n ${taken[$one]:-} ]] && continue
        taken[$one]=1
        cases+=("$one")
    done <<<"$listing"
    ((found)) || {
        echo "spread.sh: $program has no function $function" >&2
        exit 1
    }
done
for function in "${whole[@]}"; do
    grep -q "^[^ ]* $function\( \|$\)" <<<"$listing" || {
        echo "spread.sh: $program has no function $function" >&2
        exit 1
    }
    cases+=("$function")
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
((runs > ${#cases[@]})) && runs=${#cases[@]}
pids=()
for ((k = 0; k < runs; k++)); do
    mine=()
    for ((i = k; i < ${#cases[@]}; i += runs)); do
        mine+=("${cases[i]}")
    done
    "${under[@]}" "$program" "${mine[@]}" >"$scratch/$k.log" 2>&1 &
    pids+=($!)
done
source "$here/runs.sh"
await_runs "$scratch" "${pids[@]}"
echo "runs: $((runs - failed_runs)) of $runs passed, ${#cases[@]} rows and functions"
((failed_runs == 0))
