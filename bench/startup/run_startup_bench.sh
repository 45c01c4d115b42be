#!/usr/bin/env bash
# Start-up benchmark under Xvfb: the time from exec until the first window is mapped, and the
# resident memory once it is shown (VmHWM, VmRSS), of `vellaro` against two yardsticks built
# here with the same compiler and flags: a bare Qt window (an empty 250x336 QWidget) and the
# calculator's eleven controls as stock Qt widgets without the program. The programs run in
# turn, many times each; the medians are compared. Target: vellaro at most 1.2x the bare window.
#
#   bench/startup/run_startup_bench.sh [build dir] [repetitions]
#
# Default build dir: build/release (the release preset, configured and built here). The figures
# are printed and kept in <build dir>/bench-results/startup.txt.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=${VELLARO_JOBS:-$(nproc)}
repetitions=${2:-30}
readonly settle_ms=500   # shown and painted by then; memory is read after it
readonly target=1.2

if [[ $# -ge 1 ]]; then
    build=$(realpath "$1")
else
    build=$root/build/release
    (cd "$root" && cmake --preset release >/dev/null)
fi
cmake --build "$build" --parallel "$jobs" --target vellaro
vellaro=$build/ui/vellaro

# cache_value <name>: a variable of the measured tree's CMake cache.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
build_type=$(cache_value CMAKE_BUILD_TYPE)
type_upper=${build_type^^}
yardsticks=$build/bench-startup
cmake -S "$root/bench/startup" -B "$yardsticks" -G Ninja \
    -DCMAKE_CXX_COMPILER="$(cache_value CMAKE_CXX_COMPILER)" \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_CXX_FLAGS="$(cache_value CMAKE_CXX_FLAGS)" \
    ${type_upper:+-DCMAKE_CXX_FLAGS_$type_upper="$(cache_value "CMAKE_CXX_FLAGS_$type_upper")"} \
    -DCMAKE_EXE_LINKER_FLAGS="$(cache_value CMAKE_EXE_LINKER_FLAGS)" >/dev/null
cmake --build "$yardsticks" --parallel "$jobs"

source "$root/tests/e2e/x_session.sh"
scratch=$(mktemp -d)
trap 'x_session_stop; rm -rf "$scratch"' EXIT
# No window manager: the map is the program's own doing, not the manager's.
x_session_start "$scratch"

names=(bare controls vellaro)
declare -A program=([bare]=$yardsticks/bare_window [controls]=$yardsticks/stock_controls [vellaro]=$vellaro)
for name in "${names[@]}"; do   # one run each to warm the page cache
    "$yardsticks/startup_probe" "$settle_ms" "${program[$name]}" >/dev/null
done
for ((i = 0; i < repetitions; i++)); do
    for name in "${names[@]}"; do
        "$yardsticks/startup_probe" "$settle_ms" "${program[$name]}" >>"$scratch/$name.txt"
    done
done

# median <file> <column>
median() { sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

results=$build/bench-results
mkdir -p "$results"
{
    echo "Start-up under Xvfb, no window manager; $repetitions runs each, medians; $(cache_value CMAKE_CXX_COMPILER) $build_type"
    printf '%-10s %14s %12s %12s\n' program "exec->map ms" "VmHWM kB" "VmRSS kB"
    for name in "${names[@]}"; do
        printf '%-10s %14.2f %12.0f %12.0f\n' "$name" \
            "$(median "$scratch/$name.txt" 1)" "$(median "$scratch/$name.txt" 2)" "$(median "$scratch/$name.txt" 3)"
    done
    for column in 1:time 2:VmHWM 3:VmRSS; do
        c=${column%%:*}
        awk -v what="${column#*:}" -v target="$target" \
            -v bare="$(median "$scratch/bare.txt" "$c")" \
            -v controls="$(median "$scratch/controls.txt" "$c")" \
            -v program="$(median "$scratch/vellaro.txt" "$c")" 'BEGIN {
                ratio = program / bare
                printf "%-6s vellaro/bare %.2fx (target <= %.1fx: %s), vellaro/controls %.2fx\n",
                    what, ratio, target, ratio <= target ? "met" : "MISSED", program / controls
            }'
    done
} | tee "$results/startup.txt"
