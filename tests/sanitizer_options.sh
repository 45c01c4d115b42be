#!/usr/bin/env bash
# In a sanitizer build: every executable carries the sanitizers' options, so that it runs with
# the same ones whoever starts it, and the program itself runs with them when nothing in the
# environment sets any: no ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS.
#
#   sanitizer_options.sh <build directory> <path to vellaro>
set -euo pipefail

build=$1
program=$2
hooks=(__asan_default_options __ubsan_default_options __lsan_default_options __lsan_default_suppressions)
status=0

# Every ELF executable the build made, but CMake's own probes.
executables=()
while IFS= read -r file; do
    [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] && executables+=("$file")
done < <(find "$build" -path '*/CMakeFiles' -prune -o -type f -perm -u+x ! -name '*.so*' -print | sort)
((${#executables[@]} >= 3)) || { echo "only ${#executables[@]} executables found in $build" >&2; exit 1; }

for file in "${executables[@]}"; do
    # Exported, so that the sanitizer runtime, a shared library under GCC, finds them.
    exported=$(nm -D --defined-only "$file" 2>/dev/null || true)
    for hook in "${hooks[@]}"; do
        if ! grep -qw "$hook" <<<"$exported"; then
            echo "FAILED: $file does not export $hook" >&2
            status=1
        fi
    done
done
echo "${#executables[@]} executables checked for the options"

# The options in force, as the runtime prints them; with no display the program ends at once.
flags=$(env -u ASAN_OPTIONS -u UBSAN_OPTIONS -u LSAN_OPTIONS -u DISPLAY -u WAYLAND_DISPLAY \
    QT_QPA_PLATFORM= ASAN_OPTIONS=help=1 "$program" 2>&1 || true)
for expected in detect_leaks:true detect_stack_use_after_return:true check_initialization_order:true; do
    name=${expected%%:*} value=${expected#*:}
    if ! grep -A1 -E "^\s*$name\$" <<<"$flags" | grep -q "Current Value: $value)"; then
        echo "FAILED: the program runs with $name other than $value" >&2
        status=1
    fi
done
exit "$status"
