#!/usr/bin/env bash
# Checks that the packages are reproducible: the README's package build (`--preset app`, targets
# package and package_source), run twice from two fresh clones of the commit, in
# folders of different names, under umask 022 and 077, in different time zones and locales, the
# second clone on a tmpfs where one is at hand, without SOURCE_DATE_EPOCH set, must give the
# same bytes: the three .deb files, the two .ddeb files of debug symbols and the source tarball
# of each. On a difference diffoscope says what differs.
#
#   packaging/check_reproducible.sh
#
# Needs git, diffoscope (Debian's diffoscope-minimal) and lintian; scripts/deps.sh package installs them.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/check_helpers.sh"
unset SOURCE_DATE_EPOCH
commit=$(git -C "$root" rev-parse HEAD)

# A second file system: /dev/shm is a tmpfs on most systems; else a folder on the same disk.
second=$scratch
if [[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs ]] && second=$(mktemp -d /dev/shm/vellaro-reproducible.XXXXXX); then
    trap 'rm -rf "$scratch" "$second"' EXIT
else
    second=$scratch
fi

# build <folder> <umask> <time zone> <locale>: clones the commit into <folder> and packages it.
build() {
    local folder=$1
    (
        umask "$2"
        export TZ=$3 LC_ALL=$4
        git clone --quiet --no-hardlinks "$root" "$folder"
        git -C "$folder" checkout --quiet --detach "$commit"
        cd "$folder"
        cmake --preset app >/dev/null
        cmake --build --preset app --parallel "$jobs" --target package >/dev/null
        cmake --build --preset app --target package_source >/dev/null
    )
    echo "$folder: $(stat -f -c %T "$folder"), umask $2, TZ=$3, LC_ALL=$4"
}

step "two builds"
first=$scratch/first-build/vellaro
other=$second/another/folder/vellaro-clone
build "$first" 022 UTC C.UTF-8
build "$other" 077 Pacific/Kiritimati C

step "the same bytes"
printf '%-64s  %-64s  %s\n' "umask 022, $(stat -f -c %T "$first")" "umask 077, $(stat -f -c %T "$other")" file
different=0
(cd "$first/build/app" && ls ./*.deb ./*.ddeb ./*.tar.xz 2>/dev/null) >"$scratch/artefacts.txt" || true
(cd "$other/build/app" && ls ./*.deb ./*.ddeb ./*.tar.xz 2>/dev/null) >"$scratch/artefacts-other.txt" || true
diff -u "$scratch/artefacts.txt" "$scratch/artefacts-other.txt" || fail "the builds made different files"
[[ $(wc -l <"$scratch/artefacts.txt") -eq 6 ]] ||
    fail "expected three packages, two debug symbols packages and the source tarball: $(cat "$scratch/artefacts.txt")"
while read -r artefact; do
    artefact=${artefact#./}
    a=$first/build/app/$artefact b=$other/build/app/$artefact
    printf '%s  %s  %s\n' "$(sha256sum <"$a" | cut -d' ' -f1)" "$(sha256sum <"$b" | cut -d' ' -f1)" "$artefact"
    if ! cmp -s "$a" "$b"; then
        different=$((different + 1))
        echo "$artefact differs:"
        diffoscope --text - "$a" "$b" || true
    fi
done <"$scratch/artefacts.txt"
((different == 0)) || fail "$different file(s) differ between the builds"

step "lintian on the README's packages"
# The packaging checks look at a tree with tests; these are the packages a user builds.
packages=("$first"/build/app/*.deb "$first"/build/app/*.ddeb)
lintian -I --pedantic --fail-on error,warning,info,pedantic "${packages[@]}" || fail "lintian reports tags"
echo "lintian -I --pedantic: nothing"

echo
echo "reproducibility checks passed"
