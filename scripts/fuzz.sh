#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, ASan, UBSan), replays the seed corpora through ctest,
# then runs each fuzzer for a bounded time on a copy of its committed corpus, so the corpus
# in fuzz/corpus/ stays as committed.
#
#   scripts/fuzz.sh [seconds per target]         default 60
#   VELLARO_FUZZ_RUNS=<n>  also stop each target after n runs (default: time only)
#
# Logs go to build/fuzz/logs/, inputs that crash to build/fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
runs=${VELLARO_FUZZ_RUNS:--1}
jobs=${VELLARO_JOBS:-$(nproc)}
tree=build/fuzz

scripts/deps.sh ci
cmake --preset fuzz
cmake --build --preset fuzz --parallel "$jobs"
ctest --preset fuzz --parallel "$jobs"

# target and the longest input it is given: operand texts may run to thousands of code units;
# two operand texts of a few hundred characters reach every path of the operations; a quote
# is cut beyond 64 code units, so a few hundred show every cut.
targets=(fuzz_str_to_float fuzz_float_to_str fuzz_operations fuzz_displayed_message)
declare -A max_len=([fuzz_str_to_float]=12000 [fuzz_float_to_str]=10 [fuzz_operations]=600
    [fuzz_displayed_message]=1024)

# fuzz_one <target>: one target for the given time, on a copy of its corpus.
fuzz_one() {
    local target=$1 work=$tree/corpus-work/$1 artifacts=$tree/artifacts/$1/ log=$tree/logs/$1.log
    local dict=()
    rm -rf "$work"
    mkdir -p "$work" "$artifacts"
    cp fuzz/corpus/$target/* "$work/"
    [[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")
    "$tree/fuzz/$target" -max_total_time="$seconds" -runs="$runs" -max_len="${max_len[$target]}" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "${dict[@]}" "$work" >"$log" 2>&1
}

# Each fuzzer is one process on one processor: as many at once as there are jobs, each for its
# whole time, and their reports in the targets' order.
mkdir -p "$tree/logs"
status=0
declare -A pids=() outcome=()
running=()
finish_oldest() {
    local target=${running[0]}
    outcome[$target]=0
    wait "${pids[$target]}" || outcome[$target]=$?
    running=("${running[@]:1}")
}
for target in "${targets[@]}"; do
    ((${#running[@]} < jobs)) || finish_oldest
    echo "==> $target: ${seconds}s"
    fuzz_one "$target" &
    pids[$target]=$!
    running+=("$target")
done
while ((${#running[@]})); do finish_oldest; done
for target in "${targets[@]}"; do
    log=$tree/logs/$target.log
    if ((outcome[$target] == 0)); then
        echo "$target:"
        grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 || true
        grep -E '^Done [0-9]+ runs' "$log" || true
    else
        status=1
        echo "$target FAILED; log $log, crashing input in $tree/artifacts/$target/" >&2
        tail -n 60 "$log" >&2
    fi
done
exit "$status"
