#!/usr/bin/env bash
# Checks the desktop integration: the desktop entry and the AppStream metadata validate, the
# Windows resource script compiles with the MinGW resource compiler and its manifest is
# well-formed, the manual page renders without a warning, `cmake --install` lays out exactly
# the expected files, hardened, and CPack builds the two Debian packages, which lintian passes
# without an error or a warning.
#
#   packaging/check.sh [build-dir]    default: the ci preset's tree, configured and built here
#
# Needs desktop-file-utils, appstream, binutils-mingw-w64-x86-64, libxml2-utils, dpkg-dev,
# man-db and lintian (scripts/deps.sh ci installs them).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/check_helpers.sh"
packaging=$root/packaging
app_id=org.vellaro.Vellaro
# AppStream's component id is lower case; the desktop id keeps its capital.
component_id=org.vellaro.vellaro

# validate_metainfo <validate|validate-tree> <path>: appstreamcli must report nothing at all,
# not even a pedantic note.
validate_metainfo() {
    local report
    report=$(appstreamcli "$1" --no-net --pedantic "$2" 2>&1) || { echo "$report"; fail "$2: validation failed"; }
    echo "$report"
    if grep -Eq '^[EWIP]: ' <<<"$report"; then fail "$2: AppStream reports issues"; fi
}

step "desktop entry"
desktop-file-validate "$packaging/$app_id.desktop"
echo "$app_id.desktop: valid"

step "AppStream metadata"
validate_metainfo validate "$packaging/$component_id.metainfo.xml"

step "manual page"
# What lintian runs on it: every warning of man and groff fails.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$packaging/vellaro.1" 2>&1 >/dev/null)
[[ -z $warnings ]] || { echo "$warnings"; fail "vellaro.1: man reports warnings"; }
echo "vellaro.1: renders without warnings"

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
LC_ALL=C sort >"$scratch/expected-program.txt" <<LIST
usr/bin/vellaro
usr/share/applications/$app_id.desktop
usr/share/doc/vellaro/changelog.Debian.gz
usr/share/doc/vellaro/copyright
usr/share/icons/hicolor/16x16/apps/$app_id.png
usr/share/icons/hicolor/32x32/apps/$app_id.png
usr/share/icons/hicolor/48x48/apps/$app_id.png
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/lintian/overrides/vellaro
usr/share/man/man1/vellaro.1.gz
usr/share/metainfo/$component_id.metainfo.xml
LIST
libdir=usr/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
LC_ALL=C sort >"$scratch/expected-dev.txt" <<LIST
usr/include/vellaro/conversion.h
usr/include/vellaro/exceptions.h
usr/include/vellaro/extended.h
usr/include/vellaro/operations.h
usr/include/vellaro/pow10.h
$libdir/cmake/Vellaro/VellaroConfig.cmake
$libdir/cmake/Vellaro/VellaroConfigVersion.cmake
$libdir/cmake/Vellaro/VellaroTargets-$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]').cmake
$libdir/cmake/Vellaro/VellaroTargets.cmake
$libdir/libvellaro-core.a
$libdir/pkgconfig/vellaro-core.pc
usr/share/doc/libvellaro-core-dev/changelog.Debian.gz
usr/share/doc/libvellaro-core-dev/copyright
usr/share/lintian/overrides/libvellaro-core-dev
LIST
LC_ALL=C sort -m "$scratch/expected-program.txt" "$scratch/expected-dev.txt" >"$scratch/expected.txt"
diff -u "$scratch/expected.txt" "$scratch/installed.txt" || fail "installed files differ from the expected list"
cat "$scratch/installed.txt"
desktop-file-validate "$scratch/root/usr/share/applications/$app_id.desktop"
validate_metainfo validate "$scratch/root/usr/share/metainfo/$component_id.metainfo.xml"
validate_metainfo validate-tree "$scratch/root"
for size in 16 32 48; do
    file "$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" |
        grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "the ${size}x${size} icon is not a ${size} px RGBA PNG"
done

step "hardening"
# Full RELRO with bindnow, and a position-independent executable.
program=$scratch/root/usr/bin/vellaro
# Whole outputs first: grep -q would close the pipe early, and pipefail count readelf's SIGPIPE.
headers=$(readelf --wide --program-headers "$program")
dynamic=$(readelf --wide --dynamic "$program")
symbols=$(readelf --wide --dyn-syms "$program")
grep -q GNU_RELRO <<<"$headers" || fail "vellaro: no RELRO segment"
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "vellaro: not linked with -z now"
grep -Eq 'FLAGS_1.*NOW.*PIE' <<<"$dynamic" || fail "vellaro: not a PIE bound at start"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "vellaro: no stack protector"
echo "vellaro: PIE, full RELRO, bindnow, stack protector"

step "Debian packages"
(cd "$build" && cpack -G DEB -B "$scratch/deb")
# package_check <package> <expected file list>: the package's fields and its files.
package_check() {
    local package=$1 list=$2 deb
    deb=$scratch/deb/${package}_1.0.0-1_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || fail "cpack made no $(basename "$deb")"
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
    [[ $(dpkg-deb --field "$deb" Package) == "$package" ]] || fail "$package: package name"
    [[ $(dpkg-deb --field "$deb" Version) == 1.0.0-1 ]] || fail "$package: version"
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort >"$scratch/packaged.txt"
    diff -u "$list" "$scratch/packaged.txt" || fail "$package: its files differ from the expected list"
    debs+=("$deb")
}
debs=()
package_check vellaro "$scratch/expected-program.txt"
package_check libvellaro-core-dev "$scratch/expected-dev.txt"
program_deb=${debs[0]}
[[ $(dpkg-deb --field "$program_deb" Section) == math ]] || fail "vellaro: section"
[[ $(dpkg-deb --field "${debs[1]}" Section) == libdevel ]] || fail "libvellaro-core-dev: section"
dpkg-deb --field "$program_deb" Depends | grep -q 'libqt6widgets6' || fail "vellaro: Depends lacks the Qt libraries (dpkg-shlibdeps)"
recommends=$(dpkg-deb --field "$program_deb" Recommends)
for package in xdg-utils qt6-wayland; do
    grep -Eq "(^|, )$package(\$|,| )" <<<"$recommends" || fail "vellaro: does not recommend $package"
done

step "lintian"
# The full report at the default level; any error or warning fails.
lintian --fail-on error,warning "${debs[@]}" || fail "lintian reports errors or warnings"
echo "lintian: no errors, no warnings"
# The tags the packages override, for the record (with them shown, lintian counts them as failures).
lintian --show-overrides "${debs[@]}" | grep '^O: ' || true

echo
echo "packaging checks passed"
