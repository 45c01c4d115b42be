#!/usr/bin/env bash
# Formats the C++ sources with the tree's .clang-format, or checks that they already are.
#
#   scripts/format.sh            rewrites every tracked .cpp and .h file in place
#   scripts/format.sh --check    changes nothing; fails and lists the files that differ
#
# The generated power tables (core/src/pow10_tables.inc) keep the layout of their generator.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
    clang-format --version
    clang-format --style=file --dry-run --Werror "${sources[@]}"
    echo "${#sources[@]} files formatted as .clang-format says"
else
    clang-format --style=file -i "${sources[@]}"
fi
