#!/usr/bin/env bash
# Checks the source package (`cmake --build <tree> --target package_source`): it unpacks into
# vellaro-<version>/ alone, holds what git would commit and nothing of a build tree or of .git,
# and what it holds configures, builds and passes the core's tests.
#
#   packaging/check_source.sh
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/check_helpers.sh"

step "source package"
# Any configured tree with the window makes it; a bare one costs a few seconds.
cmake -S "$root" -B "$scratch/tree" -G Ninja -DVELLARO_BUILD_TESTS=OFF -DVELLARO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$scratch/tree" --target package_source
tarball=$(find "$scratch/tree" -maxdepth 1 -name 'vellaro-*.tar.xz' -print -quit)
[[ -n $tarball ]] || fail "package_source made no vellaro-*.tar.xz"
name=$(basename "$tarball" .tar.xz)
ls -l "$tarball"

tar -tJf "$tarball" >"$scratch/listing.txt"
echo "$(grep -vc '/$' "$scratch/listing.txt") files"
if grep -v "^$name/" "$scratch/listing.txt"; then fail "entries outside $name/"; fi
if grep -E "^$name/(build[^/]*/|.*\\.git(/|$))" "$scratch/listing.txt"; then fail "a build tree or .git in the package"; fi
# Tracked files and new ones git does not ignore: in a fresh clone, exactly what is committed.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$root" && git ls-files --cached --others --exclude-standard | LC_ALL=C sort -u) >"$scratch/git.txt"
    grep -v '/$' "$scratch/listing.txt" | sed "s|^$name/||" | LC_ALL=C sort >"$scratch/packaged.txt"
    diff -u "$scratch/git.txt" "$scratch/packaged.txt" || fail "the package differs from the files git has"
    echo "the same files as git has"
fi

step "build from the unpacked sources"
tar -xJf "$tarball" -C "$scratch"
cmake -S "$scratch/$name" -B "$scratch/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLARO_WERROR=ON -DVELLARO_BUILD_UI=OFF -DVELLARO_BUILD_BENCHMARKS=OFF
cmake --build "$scratch/$name-build" --parallel "$jobs"
ctest --test-dir "$scratch/$name-build" --parallel "$jobs" --output-on-failure --no-tests=error | tail -n 3

echo
echo "source package checks passed"
