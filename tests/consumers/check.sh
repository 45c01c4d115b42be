#!/usr/bin/env bash
# Builds the three consumers of the core and checks the log line each prints:
#   find_package      the installed CMake package Vellaro, target Vellaro::core
#   pkg-config        the installed vellaro-core.pc, a plain compiler call
#   add_subdirectory  this source tree as a part of another project, with Qt, GoogleTest
#                     and Google Benchmark made impossible to find
# The core is installed into a scratch prefix, which is then moved: both package files must
# find the library from where they are, not from where they were installed.
#
#   tests/consumers/check.sh
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/check_helpers.sh"
consumers=$root/tests/consumers

# expect <program> <a> <operator> <b> <log line>
expect() {
    local program=$1 line
    line=$("$program" "$2" "$3" "$4") || fail "$program $2 $3 $4 failed"
    echo "$(basename "$(dirname "$program")"): $line"
    [[ $line == "$5" ]] || fail "$program printed '$line', expected '$5'"
}

step "the core alone, installed and moved"
cmake -S "$root" -B "$scratch/core" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELLARO_BUILD_UI=OFF -DVELLARO_BUILD_TESTS=OFF -DVELLARO_BUILD_BENCHMARKS=OFF
cmake --build "$scratch/core" --parallel "$jobs"
cmake --install "$scratch/core" --component core_dev --prefix "$scratch/installed"
mv "$scratch/installed" "$scratch/prefix"
prefix=$scratch/prefix
(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
libdir=$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$scratch/core/CMakeCache.txt")

step "find_package(Vellaro)"
cmake -S "$consumers/find_package" -B "$scratch/find_package" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$scratch/find_package"
expect "$scratch/find_package/log_line" 2 + 3 "2+3=5"
expect "$scratch/find_package/log_line" 200 % 15 "200от%15=30"

step "pkg-config vellaro-core"
export PKG_CONFIG_PATH=$libdir/pkgconfig
echo "cflags: $(pkg-config --cflags vellaro-core)  libs: $(pkg-config --libs vellaro-core)  version: $(pkg-config --modversion vellaro-core)"
mkdir -p "$scratch/pkg-config"
make -C "$consumers/pkg-config" OUT="$scratch/pkg-config"
expect "$scratch/pkg-config/log_line" 1 / 3 "1/3=0.333333333333333"
unset PKG_CONFIG_PATH

step "add_subdirectory, without Qt"
cmake -S "$consumers/add_subdirectory" -B "$scratch/add_subdirectory" -G Ninja \
    -DVELLARO_SOURCE_DIR="$root" \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$scratch/add_subdirectory" --parallel "$jobs"
# Only the core and the consumer: no window, no tests, no benchmarks.
targets=$(cmake --build "$scratch/add_subdirectory" --target help)
grep -q '^vellaro_core:' <<<"$targets" || fail "add_subdirectory has no vellaro_core"
if grep -Eq '^(vellaro|vellaro_window|extended_test|bench_extended):' <<<"$targets"; then
    fail "add_subdirectory builds more than the core"
fi
expect "$scratch/add_subdirectory/log_line" 0.1 + 0.2 "0.1+0.2=0.3"

echo
echo "consumer checks passed"
