#!/usr/bin/env bash
# Builds the consumers of the core and checks the log line each prints:
#   find_package      the installed CMake package Vellaro: Vellaro::core, the shared library,
#                     and Vellaro::core_static, the archive
#   pkg-config        the installed vellaro-core.pc (shared) and vellaro-core-static.pc, a
#                     plain compiler call
#   shared_library    a consumer's own shared library with the static archive linked into it,
#                     which exports nothing of the core, and a program on that library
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

# expect_error <program> <a> <operator> <b> <message>: the core's EConvertError, caught by the program.
expect_error() {
    local program=$1 message status=0
    message=$("$program" "$2" "$3" "$4" 2>&1) || status=$?
    echo "$(basename "$(dirname "$program")"): exit $status, $message"
    [[ $status -eq 1 && $message == "$5" ]] || fail "$program $2 $3 $4: exit $status, '$message', expected exit 1, '$5'"
}

# linked <binary> shared|static: whether the binary needs libvellaro-core.so.1 at run time.
linked() {
    local needed
    needed=$(readelf --wide --dynamic "$1" | grep '(NEEDED)' || true)
    if [[ $2 == shared ]]; then
        grep -q "\[libvellaro-core.so.1\]" <<<"$needed" || fail "$1 does not need libvellaro-core.so.1"
        echo "$(basename "$(dirname "$1")"): needs libvellaro-core.so.1"
    else
        if grep -q libvellaro-core <<<"$needed"; then fail "$1 needs the shared core, it should have the archive"; fi
        echo "$(basename "$(dirname "$1")"): the core linked in, no libvellaro-core.so"
    fi
}

step "the core alone, installed and moved"
cmake -S "$root" -B "$scratch/core" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELLARO_BUILD_UI=OFF -DVELLARO_BUILD_TESTS=OFF -DVELLARO_BUILD_BENCHMARKS=OFF
cmake --build "$scratch/core" --parallel "$jobs"
# The run-time and the development files, as the two packages have them.
cmake --install "$scratch/core" --component core_runtime --prefix "$scratch/installed"
cmake --install "$scratch/core" --component core_dev --prefix "$scratch/installed"
mv "$scratch/installed" "$scratch/prefix"
prefix=$scratch/prefix
(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
libdir=$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$scratch/core/CMakeCache.txt")

step "the installed headers"
# Each compiles alone; the two that throw EConvertError let a caller catch it with nothing else
# included; below C++20 each stops with the one clear message.
for header in "$prefix"/include/vellaro/*.h; do
    name=vellaro/$(basename "$header")
    printf '#include "%s"\n' "$name" | c++ -std=c++20 -Wall -Wextra -Werror -I "$prefix/include" -x c++ -fsyntax-only - ||
        fail "$name does not compile alone"
    errors=$(printf '#include "%s"\n' "$name" | c++ -std=c++17 -I "$prefix/include" -x c++ -fsyntax-only - 2>&1) &&
        fail "$name compiles as C++17"
    # The first error the compiler reports is ours.
    grep -m1 'error:' <<<"$errors" | grep -q '#error "The Vellaro core needs C++20' ||
        { echo "$errors"; fail "$name: the first error below C++20 is not the core's own"; }
done
for name in conversion operations; do
    printf '#include "vellaro/%s.h"\nint f(){ try { return 0; } catch (const vellaro::EConvertError& e) { return 1; } }\n' "$name" |
        c++ -std=c++20 -I "$prefix/include" -x c++ -fsyntax-only - || fail "vellaro/$name.h: EConvertError cannot be caught with it alone"
done
echo "$(ls "$prefix"/include/vellaro/*.h | wc -l) headers: each compiles alone, EConvertError comes with what throws it, the core's #error first below C++20"

step "find_package(Vellaro): Vellaro::core, the shared library"
cmake -S "$consumers/find_package" -B "$scratch/find_package" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$scratch/find_package"
linked "$scratch/find_package/log_line" shared
expect "$scratch/find_package/log_line" 2 + 3 "2+3=5"
expect "$scratch/find_package/log_line" 200 % 15 "200от%15=30"
expect_error "$scratch/find_package/log_line" 2x + 3 "log_line: '2x' is not a valid floating point value"

step "find_package(Vellaro): Vellaro::core_static, the archive"
cmake -S "$consumers/find_package" -B "$scratch/find_package_static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DVELLARO_TARGET=Vellaro::core_static
cmake --build "$scratch/find_package_static"
linked "$scratch/find_package_static/log_line" static
expect "$scratch/find_package_static/log_line" 2 '*' 3 "2*3=6"
expect_error "$scratch/find_package_static/log_line" 1 / 0x1 "log_line: '0x1' is not a valid floating point value"

step "pkg-config vellaro-core and vellaro-core-static"
export PKG_CONFIG_PATH=$libdir/pkgconfig
for module in vellaro-core vellaro-core-static; do
    echo "$module: cflags: $(pkg-config --cflags $module)  libs: $(pkg-config --libs $module)  version: $(pkg-config --modversion $module)"
    mkdir -p "$scratch/$module"
    make -C "$consumers/pkg-config" OUT="$scratch/$module" MODULE=$module
done
linked "$scratch/vellaro-core/log_line" shared
linked "$scratch/vellaro-core-static/log_line" static
# A program linked with -lvellaro-core finds the library where the system's are, or, as here
# in a scratch prefix, where LD_LIBRARY_PATH says.
LD_LIBRARY_PATH=$libdir expect "$scratch/vellaro-core/log_line" 1 / 3 "1/3=0.333333333333333"
expect "$scratch/vellaro-core-static/log_line" 1 - 3 "1-3=-2"
unset PKG_CONFIG_PATH

step "a shared library of the consumer's own with the archive in it"
cmake -S "$consumers/shared_library" -B "$scratch/shared_library" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$scratch/shared_library"
calculator=$scratch/shared_library/libcalculator.so
linked "$calculator" static
exported=$(nm -D --defined-only "$calculator" | c++filt)
echo "$exported"
if grep vellaro:: <<<"$exported"; then fail "libcalculator.so exports names of the core"; fi
grep -q ' calculatorLogLine(' <<<"$exported" || fail "libcalculator.so does not export calculatorLogLine"
expect "$scratch/shared_library/calculate" 0.1 + 0.2 "0.1+0.2=0.3"
expect "$scratch/shared_library/calculate" x - 1 "'x' is not a valid floating point value"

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
