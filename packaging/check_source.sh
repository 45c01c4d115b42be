#!/usr/bin/env bash
# Checks the source package (`cmake --build <tree> --target package_source`): it unpacks into
# vellaro-<version>/ alone and holds exactly the files git has at the commit, with their content
# and modes, none of the untracked files planted in the work tree and nothing of a build tree or
# of .git; and what it holds configures, builds and passes the core's tests.
#
#   packaging/check_source.sh
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/check_helpers.sh"

step "source package"
# A clone of the checked-out commit, with untracked files planted in its work tree as a
# developer's would have them: none of them may reach the package.
git clone --quiet --no-hardlinks "$root" "$scratch/clone"
git -C "$scratch/clone" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"
mkdir -p "$scratch/clone/.vscode"
echo '{}' >"$scratch/clone/.vscode/settings.json"
echo 'notes' >"$scratch/clone/notes.txt"
cp "$scratch/clone/CMakeLists.txt" "$scratch/clone/CMakeLists.txt.orig"
# Any configured tree with the window makes it; a bare one costs a few seconds.
cmake -S "$scratch/clone" -B "$scratch/tree" -G Ninja -DVELLARO_BUILD_TESTS=OFF -DVELLARO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$scratch/tree" --target package_source
tarball=$(find "$scratch/tree" -maxdepth 1 -name 'vellaro-*.tar.xz' -print -quit)
[[ -n $tarball ]] || fail "package_source made no vellaro-*.tar.xz"
name=$(basename "$tarball" .tar.xz)
version=$(sed -n '1s/^vellaro (\([0-9.]*\)-[0-9]*).*/\1/p' "$root/packaging/debian/changelog")
[[ $name == "vellaro-$version" ]] || fail "$name.tar.xz: the changelog's version is $version"
ls -l "$tarball"

tar -tJf "$tarball" >"$scratch/listing.txt"
echo "$(grep -vc '/$' "$scratch/listing.txt") files"
if grep -v "^$name/" "$scratch/listing.txt"; then fail "entries outside $name/"; fi
if grep -E "^$name/(build[^/]*/|.*\\.git(/|$))" "$scratch/listing.txt"; then fail "a build tree or .git in the package"; fi
# Exactly the files git has at the commit, planted ones and a build tree not among them.
git -C "$scratch/clone" ls-files | LC_ALL=C sort >"$scratch/git.txt"
grep -v '/$' "$scratch/listing.txt" | sed "s|^$name/||" | LC_ALL=C sort >"$scratch/packaged.txt"
diff -u "$scratch/git.txt" "$scratch/packaged.txt" || fail "the package differs from the files git has at the commit"
echo "the same files as git has at $(git -C "$scratch/clone" rev-parse --short HEAD)"
# Each with git's content and executable bit, mode 0644 or 0755.
mkdir "$scratch/unpacked"
tar -xJf "$tarball" -C "$scratch/unpacked"
(cd "$scratch/clone" && git ls-files -z | xargs -0 -n 1 sh -c 'cmp -s "$1" "$0/$1" || { echo "$1"; exit 255; }' "$scratch/unpacked/$name") ||
    fail "a file differs from the one git checks out"
if tar -tvJf "$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/' | grep .; then
    fail "entries with modes other than 0644, 0755 or a link"
fi
echo "contents and modes as git has them"

step "build from the unpacked sources"
cmake -S "$scratch/unpacked/$name" -B "$scratch/unpacked-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLARO_WERROR=ON -DVELLARO_BUILD_UI=OFF -DVELLARO_BUILD_BENCHMARKS=OFF
cmake --build "$scratch/unpacked-build" --parallel "$jobs"
ctest --test-dir "$scratch/unpacked-build" --parallel "$jobs" --output-on-failure --no-tests=error | tail -n 3

echo
echo "source package checks passed"
