#!/usr/bin/env bash
# Checks the desktop integration: the desktop entry and the AppStream metadata validate, the
# Windows resource script compiles with the MinGW resource compiler and its manifest is
# well-formed, the manual page renders without a warning, `cmake --install` lays out exactly
# the expected files, hardened, the shared library exports only the core's interface, every
# file that names the release names the changelog's, and CPack builds the three Debian
# packages, about which lintian -I --pedantic says nothing but the commented overrides.
#
#   packaging/check.sh [build-dir]    default: the ci preset's tree, configured and built here
#
# Needs desktop-file-utils, appstream, binutils-mingw-w64-x86-64, libxml2-utils, dpkg-dev,
# man-db and lintian (scripts/deps.sh package installs them).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/check_helpers.sh"
packaging=$root/packaging
app_id=org.vellaro.Vellaro
# AppStream's component id is lower case; the desktop id keeps its capital.
component_id=org.vellaro.vellaro
# The release, as the newest changelog entry names it: 1.0.0-1 and 1.0.0.
deb_version=$(dpkg-parsechangelog -l "$packaging/debian/changelog" -SVersion)
version=${deb_version%-*}
IFS=. read -r major minor patch <<<"$version"

# validate_metainfo <validate|validate-tree> <path>: appstreamcli must report nothing at all,
# not even a pedantic note. AppStream 1.0 wants the developer as <developer id><name>, which the
# 0.16 of Debian 12 predates: there, that one unknown tag is all it may say.
validate_metainfo() {
    local report
    report=$(appstreamcli "$1" --no-net --pedantic "$2" 2>&1) || { echo "$report"; fail "$2: validation failed"; }
    echo "$report"
    if [[ $(appstreamcli --version) == *" 0."* ]]; then
        report=$(grep -Ev '^ *I: [^ ]+:[0-9]+: unknown-tag developer$' <<<"$report" || true)
    fi
    # validate-tree indents its reports under the file's name
    if grep -Eq '^ *[EWIP]: ' <<<"$report"; then fail "$2: AppStream reports issues"; fi
}

step "desktop entry"
desktop-file-validate "$packaging/$app_id.desktop"
echo "$app_id.desktop: valid"

step "AppStream metadata"
metainfo=$packaging/$component_id.metainfo.xml
validate_metainfo validate "$metainfo"
# The window is Russian: the description is too, and every release has its notes in both.
xpath() { xmllint --xpath "$1" "$metainfo"; }
[[ $(xpath 'count(/component/description/p[@xml:lang="ru"])') -ge 1 ]] || fail "metainfo: no Russian description"
[[ $(xpath 'count(/component/description/p[not(@xml:lang)])') -eq $(xpath 'count(/component/description/p[@xml:lang="ru"])') ]] ||
    fail "metainfo: the Russian description has another number of paragraphs than the English"
releases=$(xpath 'count(/component/releases/release)')
[[ $(xpath 'count(/component/releases/release[description/p[not(@xml:lang)] and description/p[@xml:lang="ru"]])') -eq $releases ]] ||
    fail "metainfo: a release without notes in English and Russian"
echo "metainfo: the description in English and Russian; notes in both for each of $releases release(s)"

step "manual page"
# What lintian runs on it: every warning of man and groff fails.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$packaging/vellaro.1" 2>&1 >/dev/null)
[[ -z $warnings ]] || { echo "$warnings"; fail "vellaro.1: man reports warnings"; }
echo "vellaro.1: renders without warnings"

step "build"
if [[ $# -ge 1 ]]; then
    build=$1
    [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
    build=$root/build/ci
    (cd "$root" && cmake --preset ci)
fi
# What the packages hold: the program and both forms of the core.
cmake --build "$build" --parallel "$jobs" --target vellaro vellaro_core vellaro_core_shared

step "Windows resources"
xmllint --noout "$packaging/windows/vellaro.manifest"
echo "vellaro.manifest: well-formed"
# binutils alone has no C preprocessor for windres; the host's cpp serves, the script needs no
# Windows headers. Its version numbers are the header the build tree writes from the changelog.
windres=(x86_64-w64-mingw32-windres --preprocessor=cpp -I "$packaging/windows" -I "$build/packaging/windows")
"${windres[@]}" -i "$packaging/windows/vellaro.rc" -o "$scratch/vellaro.res.o"
"${windres[@]}" -i "$packaging/windows/vellaro.rc" -O rc -o "$scratch/vellaro.decompiled.rc"
for needle in '"MAINICON" 14' '1 VERSIONINFO' "FILEVERSION $major, $minor, $patch, 0" "VALUE \"FileVersion\", \"$version.0\"" 'BLOCK "040904E4"' \
    'VALUE "ProductName", "Vellaro"' 'VALUE "FileDescription", "Vellaro"' \
    "VALUE \"ApplicationId\", \"$app_id\"" '1 24 /\* RT_MANIFEST \*/'; do
    grep -q -- "$needle" "$scratch/vellaro.decompiled.rc" || fail "vellaro.rc: no '$needle' in the compiled resources"
done
echo "vellaro.rc: compiles; icon group, version block and manifest present"

step "cmake --install"
DESTDIR=$scratch/root cmake --install "$build" --prefix /usr
# Files and symbolic links, not directories.
(cd "$scratch/root" && find . ! -type d -printf '%P\n' | LC_ALL=C sort) >"$scratch/installed.txt"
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
runtime_package=libvellaro-core$major
LC_ALL=C sort >"$scratch/expected-runtime.txt" <<LIST
$libdir/libvellaro-core.so.$major
$libdir/libvellaro-core.so.$version
usr/share/doc/$runtime_package/changelog.Debian.gz
usr/share/doc/$runtime_package/copyright
usr/share/lintian/overrides/$runtime_package
LIST
LC_ALL=C sort >"$scratch/expected-dev.txt" <<LIST
usr/include/vellaro/config.h
usr/include/vellaro/conversion.h
usr/include/vellaro/exceptions.h
usr/include/vellaro/extended.h
usr/include/vellaro/operations.h
usr/include/vellaro/pow10.h
usr/include/vellaro/version.h
$libdir/cmake/Vellaro/VellaroConfig.cmake
$libdir/cmake/Vellaro/VellaroConfigVersion.cmake
$libdir/cmake/Vellaro/VellaroTargets-$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" | tr '[:upper:]' '[:lower:]').cmake
$libdir/cmake/Vellaro/VellaroTargets.cmake
$libdir/libvellaro-core.a
$libdir/libvellaro-core.so
$libdir/pkgconfig/vellaro-core-static.pc
$libdir/pkgconfig/vellaro-core.pc
usr/share/doc/libvellaro-core-dev/changelog.Debian.gz
usr/share/doc/libvellaro-core-dev/copyright
usr/share/doc/libvellaro-core-dev/core.md
usr/share/lintian/overrides/libvellaro-core-dev
LIST
LC_ALL=C sort -m "$scratch/expected-program.txt" "$scratch/expected-runtime.txt" "$scratch/expected-dev.txt" >"$scratch/expected.txt"
diff -u "$scratch/expected.txt" "$scratch/installed.txt" || fail "installed files differ from the expected list"
cat "$scratch/installed.txt"
desktop-file-validate "$scratch/root/usr/share/applications/$app_id.desktop"
validate_metainfo validate "$scratch/root/usr/share/metainfo/$component_id.metainfo.xml"
validate_metainfo validate-tree "$scratch/root"
for size in 16 32 48; do
    file "$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" |
        grep -q "PNG image data, $size x $size, 8-bit/color RGBA" || fail "the ${size}x${size} icon is not a ${size} px RGBA PNG"
done
grep -qx "prefix=/usr" "$scratch/root/$libdir/pkgconfig/vellaro-core.pc" || fail "vellaro-core.pc: prefix is not /usr"

step "hardening"
# Full RELRO with bindnow, and a position-independent executable.
program=$scratch/root/usr/bin/vellaro
library=$scratch/root/$libdir/libvellaro-core.so.$version
# Whole outputs first: grep -q would close the pipe early, and pipefail count readelf's SIGPIPE.
headers=$(readelf --wide --program-headers "$program")
dynamic=$(readelf --wide --dynamic "$program")
symbols=$(readelf --wide --dyn-syms "$program")
grep -q GNU_RELRO <<<"$headers" || fail "vellaro: no RELRO segment"
grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "vellaro: not linked with -z now"
grep -Eq 'FLAGS_1.*NOW.*PIE' <<<"$dynamic" || fail "vellaro: not a PIE bound at start"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "vellaro: no stack protector"
echo "vellaro: PIE, full RELRO, bindnow, stack protector"
library_headers=$(readelf --wide --program-headers "$library")
library_dynamic=$(readelf --wide --dynamic "$library")
grep -q GNU_RELRO <<<"$library_headers" || fail "libvellaro-core.so: no RELRO segment"
grep -q 'FLAGS.*BIND_NOW' <<<"$library_dynamic" || fail "libvellaro-core.so: not linked with -z now"
echo "libvellaro-core.so.$version: full RELRO, bindnow"

step "the shared library's interface"
grep -q "(SONAME).*\[libvellaro-core.so.$major\]" <<<"$library_dynamic" || fail "libvellaro-core.so: SONAME is not libvellaro-core.so.$major"
grep '(SONAME)' <<<"$library_dynamic"
exported=$(nm -D --defined-only "$library" | c++filt)
echo "$exported"
# Only the names of namespace vellaro, with its classes' type information and virtual tables.
if grep -Ev ' (vellaro::|typeinfo for vellaro::|typeinfo name for vellaro::|vtable for vellaro::)' <<<"$exported"; then
    fail "libvellaro-core.so exports names outside namespace vellaro"
fi
for name in 'vellaro::StrToFloat' 'vellaro::FloatToStr' 'vellaro::logLine' 'typeinfo for vellaro::EConvertError'; do
    grep -qF " $name" <<<"$exported" || fail "libvellaro-core.so does not export $name"
done
# What the headers do not declare stays inside.
if grep -E 'vellaro::(\(anonymous namespace\)|detail|internal)' <<<"$exported"; then fail "libvellaro-core.so exports internal names"; fi
echo "libvellaro-core.so.$major exports the vellaro:: interface alone"

step "one version"
# The changelog names the release; what is made from it and what names it by hand agree.
grep -q "^#define VELLARO_VERSION_MAJOR $major\$" "$scratch/root/usr/include/vellaro/version.h" &&
    grep -q "^#define VELLARO_VERSION_MINOR $minor\$" "$scratch/root/usr/include/vellaro/version.h" &&
    grep -q "^#define VELLARO_VERSION_PATCH $patch\$" "$scratch/root/usr/include/vellaro/version.h" ||
    fail "vellaro/version.h does not say $version"
grep -qx "Version: $version" "$scratch/root/$libdir/pkgconfig/vellaro-core.pc" || fail "vellaro-core.pc: not version $version"
grep -qx "Version: $version" "$scratch/root/$libdir/pkgconfig/vellaro-core-static.pc" || fail "vellaro-core-static.pc: not version $version"
grep -q "set(PACKAGE_VERSION \"$version\")" "$scratch/root/$libdir/cmake/Vellaro/VellaroConfigVersion.cmake" || fail "VellaroConfigVersion.cmake: not version $version"
zcat "$scratch/root/usr/share/man/man1/vellaro.1.gz" | grep -q "^\.TH VELLARO 1 \"[A-Z][a-z]* [0-9]*\" \"Vellaro $version\"" || fail "vellaro.1: not version $version"
release_date=$(date -u +%F -d "$(dpkg-parsechangelog -l "$packaging/debian/changelog" -SDate)")
grep -q "<release version=\"$version\" date=\"$release_date\"" \
    "$scratch/root/usr/share/metainfo/$component_id.metainfo.xml" || fail "metainfo: no release $version of the changelog's date"
echo "version.h, the .pc and CMake version files, the man page, the metainfo and the version block: $version"
# A file that names another release than the changelog stops the configuration.
mkdir -p "$scratch/planted/cmake" "$scratch/planted/packaging/debian"
cp "$root/cmake/VellaroRelease.cmake" "$scratch/planted/cmake/"
cp "$packaging/debian/changelog" "$scratch/planted/packaging/debian/"
for planted in vellaro.1 "$component_id.metainfo.xml"; do
    cp "$packaging/vellaro.1" "$packaging/$component_id.metainfo.xml" "$scratch/planted/packaging/"
    cmake -P "$scratch/planted/cmake/VellaroRelease.cmake" || fail "the release check fails on the tree as it is"
    sed -i "s/$version/$major.$minor.$((patch + 1))/" "$scratch/planted/packaging/$planted"
    if cmake -P "$scratch/planted/cmake/VellaroRelease.cmake" 2>"$scratch/planted.log"; then
        fail "the release check accepts $planted naming $major.$minor.$((patch + 1))"
    fi
    grep -q "$planted does not name the release" "$scratch/planted.log" || { cat "$scratch/planted.log"; fail "the release check failed for another reason"; }
done
echo "a man page or a metainfo naming another release stops the configuration"

step "Debian packages"
(cd "$build" && cpack -G DEB -B "$scratch/deb")
# package_check <package> <expected file list>: the package's fields and its files.
package_check() {
    local package=$1 list=$2 deb
    deb=$scratch/deb/${package}_${deb_version}_$(dpkg --print-architecture).deb
    [[ -f $deb ]] || fail "cpack made no $(basename "$deb")"
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
    [[ $(dpkg-deb --field "$deb" Package) == "$package" ]] || fail "$package: package name"
    [[ $(dpkg-deb --field "$deb" Version) == "$deb_version" ]] || fail "$package: version"
    [[ $(dpkg-deb --field "$deb" Source) == vellaro ]] || fail "$package: Source is not vellaro"
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort >"$scratch/packaged.txt"
    diff -u "$list" "$scratch/packaged.txt" || fail "$package: its files differ from the expected list"
    # Modes as Debian's: directories and programs 0755, other files 0644, whatever the umask.
    if dpkg-deb --contents "$deb" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|lrwxrwxrwx)$/ && !($1 == "-rwxr-xr-x" && $6 ~ /^\.\/usr\/bin\//)' | grep .; then
        fail "$package: entries with other modes"
    fi
    debs+=("$deb")
}
debs=()
package_check vellaro "$scratch/expected-program.txt"
package_check "$runtime_package" "$scratch/expected-runtime.txt"
package_check libvellaro-core-dev "$scratch/expected-dev.txt"
program_deb=${debs[0]} runtime_deb=${debs[1]} dev_deb=${debs[2]}
[[ $(dpkg-deb --field "$program_deb" Section) == math ]] || fail "vellaro: section"
[[ $(dpkg-deb --field "$runtime_deb" Section) == libs ]] || fail "$runtime_package: section"
[[ $(dpkg-deb --field "$dev_deb" Section) == libdevel ]] || fail "libvellaro-core-dev: section"
# Multi-Arch: same on the library packages, as Debian's own C++ libraries have it.
[[ $(dpkg-deb --field "$runtime_deb" Multi-Arch) == same ]] || fail "$runtime_package: not Multi-Arch: same"
[[ $(dpkg-deb --field "$dev_deb" Multi-Arch) == same ]] || fail "libvellaro-core-dev: not Multi-Arch: same"
[[ $(dpkg-deb --field "$program_deb" Multi-Arch) == no ]] || fail "vellaro: the program has a Multi-Arch field"
dpkg-deb --field "$dev_deb" Depends | grep -qF "$runtime_package (= $deb_version)" || fail "libvellaro-core-dev: does not depend on $runtime_package (= $deb_version)"
dpkg-deb --field "$runtime_deb" Depends | grep -q 'libstdc++6' || fail "$runtime_package: Depends lacks libstdc++6 (dpkg-shlibdeps)"
dpkg-deb --ctrl-tarfile "$runtime_deb" | tar -xO ./shlibs | grep -qx "libvellaro-core $major $runtime_package (>= $deb_version)" ||
    fail "$runtime_package: no shlibs line for libvellaro-core $major"
dpkg-deb --ctrl-tarfile "$runtime_deb" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' || fail "$runtime_package: no ldconfig trigger"
# The debug symbols packages: the .debug file of each binary under its build id, as Debian's
# -dbgsym packages have them, Multi-Arch as the package they belong to.
dbgsym_check() {
    local package=$1 deb=$2 binary=$3 ddeb build_id listing
    ddeb=$scratch/deb/${package}-dbgsym_${deb_version}_$(dpkg --print-architecture).ddeb
    [[ -f $ddeb ]] || fail "cpack made no $(basename "$ddeb")"
    dpkg-deb --info "$ddeb"
    dpkg-deb --contents "$ddeb"
    rm -rf "$scratch/extracted" && mkdir "$scratch/extracted"
    dpkg-deb --extract "$deb" "$scratch/extracted"
    build_id=$(readelf --notes "$scratch/extracted/$binary" | sed -n 's/.*Build ID: //p')
    [[ -n $build_id ]] || fail "$binary has no build id"
    [[ $(dpkg-deb --field "$ddeb" Build-Ids) == "$build_id" ]] || fail "$(basename "$ddeb"): Build-Ids is not $build_id"
    listing=$(dpkg-deb --contents "$ddeb")
    grep -q " ./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug\$" <<<"$listing" || fail "$(basename "$ddeb"): no .debug file for $build_id"
    [[ $(dpkg-deb --field "$ddeb" Depends) == "$package (= $deb_version)" ]] || fail "$(basename "$ddeb"): does not depend on $package (= $deb_version)"
    [[ $(dpkg-deb --field "$ddeb" Multi-Arch) == "$(dpkg-deb --field "$deb" Multi-Arch)" ]] || fail "$(basename "$ddeb"): Multi-Arch differs from $package's"
    if awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|lrwxrwxrwx)$/' <<<"$listing" | grep .; then fail "$(basename "$ddeb"): entries with other modes"; fi
    debs+=("$ddeb")
}
dbgsym_check vellaro "$program_deb" usr/bin/vellaro
dbgsym_check "$runtime_package" "$runtime_deb" "$libdir/libvellaro-core.so.$version"
dpkg-deb --field "$program_deb" Depends | grep -q 'libqt6widgets6' || fail "vellaro: Depends lacks the Qt libraries (dpkg-shlibdeps)"
dpkg-deb --field "$program_deb" Depends | grep -q 'qt6-base-abi (= ' || fail "vellaro: Depends lacks the exact Qt it uses the private text document of"
recommends=$(dpkg-deb --field "$program_deb" Recommends)
for package in xdg-utils qt6-wayland; do
    grep -Eq "(^|, )$package(\$|,| )" <<<"$recommends" || fail "vellaro: does not recommend $package"
done
# Installed-Size by dpkg's rule: each file its KiB rounded up, every directory and link 1.
for deb in "${debs[@]}"; do
    rm -rf "$scratch/extracted" && mkdir "$scratch/extracted"
    dpkg-deb --extract "$deb" "$scratch/extracted"
    expected_size=$(find "$scratch/extracted" -mindepth 1 -printf '%y %s\n' | awk '{ s += ($1 == "f") ? int(($2 + 1023) / 1024) : 1 } END { print s }')
    [[ $(dpkg-deb --field "$deb" Installed-Size) == "$expected_size" ]] ||
        fail "$(basename "$deb"): Installed-Size $(dpkg-deb --field "$deb" Installed-Size), dpkg's rule gives $expected_size"
done
echo "Installed-Size by dpkg's rule"
# Stripped as Debian strips: no compiler's .comment, no debug sections in the archive.
for deb in "$program_deb" "$runtime_deb" "$dev_deb"; do
    rm -rf "$scratch/extracted" && mkdir "$scratch/extracted"
    dpkg-deb --extract "$deb" "$scratch/extracted"
    while IFS= read -r -d '' binary; do
        sections=$(readelf --wide --section-headers "$binary")
        if grep -Eq ' \.(comment|debug_[a-z]+) ' <<<"$sections"; then fail "$(basename "$deb"): ${binary#"$scratch/extracted/"} has .comment or debug sections"; fi
        echo "${binary#"$scratch/extracted/"}: no .comment, no debug sections"
    done < <(find "$scratch/extracted" -type f \( -path '*/bin/*' -o -name '*.so.*' -o -name '*.a' \) -print0)
done

step "lintian"
# Pedantic and informational tags too: anything but an override fails.
lintian -I --pedantic --fail-on error,warning,info,pedantic "${debs[@]}" || fail "lintian reports tags"
echo "lintian -I --pedantic: nothing"
# The overrides, each with its comment, for the record (with them shown, lintian counts them as failures).
lintian -I --pedantic --show-overrides "${debs[@]}" || true

echo
echo "packaging checks passed"
