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

mkdir -p "$tree/logs"
status=0
for target in "${targets[@]}"; do
    work=$tree/corpus-work/$target
    artifacts=$tree/artifacts/$target/
    log=$tree/logs/$target.log
    rm -rf "$work"
    mkdir -p "$work" "$artifacts"
    cp fuzz/corpus/$target/* "$work/"

    dict=()
    [[ -f fuzz/$target.dict ]] && dict=(-dict="fuzz/$target.dict")

    echo "==> $target: ${seconds}s"
    if "$tree/fuzz/$target" -max_total_time="$seconds" -runs="$runs" -max_len="${max_len[$target]}" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts" \
        "${dict[@]}" "$work" >"$log" 2>&1; then
        grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 || true
        grep -E '^Done [0-9]+ runs' "$log" || true
    else
        status=1
        echo "$target FAILED; log $log, crashing input in $artifacts" >&2
        tail -n 60 "$log" >&2
    fi
done
exit "$status"
