#!/usr/bin/env bash
# Checks the desktop integration: the desktop entry and the AppStream metadata validate, the
# Windows resource script compiles with the MinGW resource compiler and its manifest is
# well-formed, `cmake --install` lays out exactly the expected files, and CPack builds a .deb.
#
#   packaging/check.sh [build-dir]    default: the ci preset's tree, configured and built here
#
# Needs desktop-file-utils, appstream, binutils-mingw-w64-x86-64, libxml2-utils and dpkg-dev
# (scripts/deps.sh installs them).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
packaging=$root/packaging
app_id=org.vellaro.Vellaro
jobs=${VELLARO_JOBS:-$(nproc)}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step() { printf '\n--- %s\n' "$*"; }
fail() { echo "check.sh: $*" >&2; exit 1; }

# validate_metainfo <file>: appstreamcli must report no error and no warning (pedantic notes are fine).
validate_metainfo() {
    local report
    report=$(appstreamcli validate --no-net --pedantic "$1" 2>&1) || { echo "$report"; fail "$1: validation failed"; }
    echo "$report"
    if grep -Eq '^[EW]: ' <<<"$report"; then fail "$1: errors or warnings"; fi
}

step "desktop entry"
desktop-file-validate "$packaging/$app_id.desktop"
echo "$app_id.desktop: valid"

step "AppStream metadata"
validate_metainfo "$packaging/$app_id.metainfo.xml"

step "Windows resources"
xmllint --noout "$packaging/windows/vellaro.manifest"
echo "vellaro.manifest: well-formed"
# binutils alone has no C preprocessor for windres; the host's cpp serves, the script needs no headers.
x86_64-w64-mingw32-windres --preprocessor=cpp -I "$packaging/windows" \
    -i "$packaging/windows/vellaro.rc" -o "$scratch/vellaro.res.o"
x86_64-w64-mingw32-windres --preprocessor=cpp -I "$packaging/windows" \
    -i "$packaging/windows/vellaro.rc" -O rc -o "$scratch/vellaro.decompiled.rc"
for needle in '"MAINICON" 14' '1 VERSIONINFO' 'FILEVERSION 1, 0, 0, 0' 'BLOCK "040904E4"' \
    'VALUE "ProductName", "Vellaro"' 'VALUE "FileDescription", "Vellaro"' \
    "VALUE \"ApplicationId\", \"$app_id\"" '1 24 /\* RT_MANIFEST \*/'; do
    grep -q -- "$needle" "$scratch/vellaro.decompiled.rc" || fail "vellaro.rc: no '$needle' in the compiled resources"
done
echo "vellaro.rc: compiles; icon group, version block and manifest present"

step "build"
if [[ $# -ge 1 ]]; then
    build=$1
    [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
    build=$root/build/ci
    (cd "$root" && cmake --preset ci)
fi
cmake --build "$build" --parallel "$jobs" --target vellaro

step "cmake --install"
DESTDIR=$scratch/root cmake --install "$build" --prefix /usr
(cd "$scratch/root" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$scratch/installed.txt"
LC_ALL=C sort >"$scratch/expected.txt" <<LIST
usr/bin/vellaro
usr/share/applications/$app_id.desktop
usr/share/doc/vellaro/copyright
usr/share/icons/hicolor/16x16/apps/$app_id.png
usr/share/icons/hicolor/32x32/apps/$app_id.png
usr/share/icons/hicolor/48x48/apps/$app_id.png
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/metainfo/$app_id.metainfo.xml
LIST
diff -u "$scratch/expected.txt" "$scratch/installed.txt" || fail "installed files differ from the expected list"
cat "$scratch/installed.txt"
desktop-file-validate "$scratch/root/usr/share/applications/$app_id.desktop"
validate_metainfo "$scratch/root/usr/share/metainfo/$app_id.metainfo.xml"
for size in 16 32 48; do
    file "$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" |
        grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "the ${size}x${size} icon is not a ${size} px RGBA PNG"
done

step "Debian package"
(cd "$build" && cpack -G DEB -B "$scratch/deb")
deb=$(find "$scratch/deb" -maxdepth 1 -name 'vellaro_*.deb' -print -quit)
[[ -n $deb ]] || fail "cpack made no vellaro_*.deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
[[ $(dpkg-deb --field "$deb" Package) == vellaro ]] || fail "package name"
[[ $(dpkg-deb --field "$deb" Version) == 1.0.0.0 ]] || fail "package version"
[[ $(dpkg-deb --field "$deb" Section) == utils ]] || fail "package section"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries (dpkg-shlibdeps)"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort >"$scratch/packaged.txt"
diff -u "$scratch/expected.txt" "$scratch/packaged.txt" || fail "the package's files differ from the expected list"

echo
echo "packaging checks passed"
