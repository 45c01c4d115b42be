#!/usr/bin/env bash
# Builds the optimised tree and runs every benchmark executable in it. Each benchmark
# writes <name>.json and <name>.txt (console output) to build/release/bench-results/.
#
# Then the start-up benchmark (bench/startup/, under Xvfb) adds startup.txt there, and the
# long-text benchmark (bench/long_text/, under Xvfb and openbox) long_text.txt.
#
#   scripts/bench.sh [--no-startup] [--no-long-text] [benchmark options]
#       e.g. scripts/bench.sh --no-startup --benchmark_filter=FloatToStr --benchmark_repetitions=5
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=${VELLARO_JOBS:-$(nproc)}
results=build/release/bench-results
startup=1
long_text=1
while [[ ${1:-} == --no-startup || ${1:-} == --no-long-text ]]; do
    [[ $1 == --no-startup ]] && startup=0 || long_text=0
    shift
done

scripts/deps.sh ci
cmake --preset release
cmake --build --preset release --parallel "$jobs" --target bench/all

mapfile -t benchmarks < <(find build/release/bench -maxdepth 1 -type f -executable | sort)

mkdir -p "$results"
for exe in "${benchmarks[@]}"; do
    name=$(basename "$exe")
    echo "==> $name"
    "$exe" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" | tee "$results/$name.txt"
done
if ((startup)); then
    echo "==> start-up"
    bench/startup/run_startup_bench.sh build/release
fi
if ((long_text)); then
    echo "==> long texts"
    bench/long_text/run_long_text_bench.sh build/release
fi
echo "Results in $results/"
