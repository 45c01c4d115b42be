#!/usr/bin/env bash
# Builds the program for 64-bit Windows with Debian's own tools, and its installer and zip:
#
#   scripts/windows.sh            installs what is missing, builds Qt for MinGW-w64 once (cached),
#                                 then the program, its tests, the installer and the zip
#   scripts/windows.sh qt         only makes sure the cached Qt is there; prints its folder
#   scripts/windows.sh test       as the default, then runs the tests under Wine
#
# Debian has no Qt for MinGW, so Qt is built from Debian's own source package qt6-base, of
# exactly the version of the host's Qt, whose moc, rcc and uic the cross build uses. The source
# is fetched with a private apt configuration (its own sources list, lists and cache), so the
# machine's apt sources stay as they are. The built Qt is kept in
#   ${VELLARO_QT_MINGW_CACHE:-~/.cache/vellaro/qt-mingw}/<qt version>-<key>/
# where the key hashes the versions of qt6-base, the MinGW-w64 compilers, runtime and binutils,
# CMake, and this script's Qt options. A folder counts only once its build and install finished.
#
# Results in build/windows-app/: vellaro-<version>-win64-setup.exe and vellaro-<version>-win64.zip.
#
# VELLARO_JOBS: parallel jobs (default: all processors); VELLARO_QT_JOBS: for the Qt build only.
# VELLARO_DEBIAN_MIRROR: where Debian's sources are fetched from (default http://deb.debian.org).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

mode=${1:-build}
jobs=${VELLARO_JOBS:-$(nproc)}
qt_jobs=${VELLARO_QT_JOBS:-$jobs}
cache=${VELLARO_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellaro/qt-mingw}
mirror=${VELLARO_DEBIAN_MIRROR:-http://deb.debian.org}
triple=x86_64-w64-mingw32

log() { echo "windows.sh: $*" >&2; }

# --- Qt for MinGW-w64 ---------------------------------------------------------------------------

# Only what a Widgets program and its Qt Test suites need. The +dfsg source has no wintab, hence
# no tablet events; without Direct2D, DirectWrite 3 must go too or the platform plugin won't link.
qt_options=(
    -release -shared -xplatform win32-g++ -qt-host-path /usr
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-feature-vulkan
    -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-xml
    -no-feature-concurrent
    -no-feature-tabletevent -no-direct2d -no-feature-directwrite3
    -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion
    -no-icu
)

# Qt 6.8's Windows font code no longer compiles without Direct2D (qwindowsfontdatabasebase.cpp
# needs its QCustomFontFileLoader), nor without DirectWrite (qwindowsfontdatabase_p.h uses
# IDWriteFontFace either way): from 6.8 on Direct2D stays. Without DirectWrite 3 the font database
# is still GDI's, as on 6.4, but with Direct2D it hands fonts at a scale other than 100 % to
# DirectWrite's engine, which smooths them (QT_QPA_PLATFORM=windows:nodirectwrite keeps GDI's).
qt_version_options() {
    local option kept=()
    dpkg --compare-versions "$(pkg_version qt6-base-dev)" ge 6.8~ || return 0
    for option in "${qt_options[@]}"; do
        [[ $option == -no-direct2d ]] || kept+=("$option")
    done
    qt_options=("${kept[@]}")
}

# The compilers Qt and the program are built with: Debian's MinGW-w64 with POSIX threads.
qt_toolchain_text() {
    cat <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

pkg_version() { dpkg-query -W -f='${Version}' "$1"; }

# Changes to Qt's source, kept for the Qt version they were written against, and shipped with its
# licences: qt_patches prints their paths.
qt_patches() {
    local f
    for f in "$root/packaging/windows/qt-patches/$(pkg_version qt6-base-dev | cut -d+ -f1)"/*.patch; do
        [[ ! -e $f ]] || echo "$f"
    done
}

qt_key() {
    {
        echo "qt6-base $(pkg_version qt6-base-dev)"
        for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime \
            mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake; do
            echo "$p $(pkg_version $p)"
        done
        printf '%s\n' "${qt_options[@]}"
        qt_toolchain_text
        qt_patches | xargs -r cat
    } | sha256sum | cut -c1-16
}

# fetch_qt_source <folder>: unpacks Debian's qt6-base source of the host Qt's version into
# <folder>/qtbase, through an apt configuration of its own in <folder>/apt.
fetch_qt_source() {
    local dir=$1 version suite apt
    version=$(pkg_version qt6-base-dev)
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    apt=$dir/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$dir/src"
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    {
        echo "deb-src [signed-by=$keyring] $mirror/debian $suite main"
        echo "deb-src [signed-by=$keyring] $mirror/debian $suite-updates main"
        echo "deb-src [signed-by=$keyring] $mirror/debian-security $suite-security main"
    } >"$apt/sources.list"
    local opts=(
        -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
        -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o "Dir::State::status=/var/lib/dpkg/status" -o APT::Sandbox::User=root
    )
    log "fetching qt6-base $version's source from $mirror"
    apt-get "${opts[@]}" -qq update
    (cd "$dir/src" && apt-get "${opts[@]}" -qq source --download-only "qt6-base=$version")
    dpkg-source -x "$dir/src/qt6-base_${version#*:}.dsc" "$dir/qtbase" >/dev/null
}

# build_qt <prefix>: configures, builds and installs Qt into <prefix>.
build_qt() {
    local prefix=$1 work
    work=$(mktemp -d "$cache/work.XXXXXX")
    fetch_qt_source "$work"
    local src=$work/qtbase build=$work/build patch
    for patch in $(qt_patches); do
        patch -d "$src" -p1 --quiet --no-backup-if-mismatch <"$patch"
    done
    mkdir -p "$build" "$prefix"
    qt_toolchain_text >"$prefix/mingw.toolchain.cmake"
    # Same bytes whatever the folders: no build path in the binaries, the source's own date.
    local maps="-ffile-prefix-map=$src=qtbase -ffile-prefix-map=$build=qtbase-build"
    export SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp)
    log "building Qt for MinGW-w64 in $build ($qt_jobs jobs), log in $build/build.log"
    local start=$SECONDS
    # One chain: on the left of || bash does not stop at a failing command (set -e is off there).
    (
        cd "$build" &&
            "$src/configure" -prefix "$prefix" "${qt_options[@]}" -- -G Ninja \
                -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw.toolchain.cmake" \
                -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
                -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps" &&
            cmake --build . --parallel "$qt_jobs" &&
            cmake --install .
    ) >"$build/build.log" 2>&1 || {
        tail -40 "$build/build.log" >&2
        log "the Qt build failed; its log: $build/build.log"
        return 1
    }
    log "Qt built in $((SECONDS - start)) s"
    cp "$build/config.summary" "$prefix/config.summary"
    copy_qt_licences "$src" "$prefix"
    rm -rf "$work"
}

# The MinGW-w64 run time that Qt's DLLs and the program link, next to Qt's DLLs. Its version is
# part of the key, so this only fills in what an older script did not copy. Asked of the compiler
# only here, once scripts/deps.sh has installed it.
install_runtime() {
    local dll mingw_runtime=(
        "$($triple-gcc-posix -print-file-name=libstdc++-6.dll)"
        "$($triple-gcc-posix -print-file-name=libgcc_s_seh-1.dll)"
        /usr/$triple/lib/libwinpthread-1.dll
    )
    for dll in "${mingw_runtime[@]}"; do
        [[ -e $1/bin/$(basename "$dll") ]] || cp "$dll" "$1/bin/"
    done
}

# copy_qt_licences <qtbase source> <prefix>: Qt's licences and those of the libraries built into
# its DLLs, kept with the built Qt for the installer.
qt_bundled=(blake2 double-conversion easing freetype harfbuzz-ng icc libpng md4c md5 pcre2 rfc6234 sha1 sha3 tinycbor zlib)
copy_qt_licences() {
    local src=$1 dest=$2/licences lib f
    mkdir -p "$dest/3rdparty"
    cp "$src/LICENSES/LGPL-3.0-only.txt" "$src/LICENSES/GPL-2.0-only.txt" "$src/LICENSES/GPL-3.0-only.txt" \
        "$src/LICENSES/Qt-GPL-exception-1.0.txt" "$dest/"
    for lib in "${qt_bundled[@]}"; do
        for f in "$src/src/3rdparty/$lib"/{LICENSE*,LICENCE*,COPYING*,*_LICENSE,qt_attribution.json}; do
            [[ -e $f ]] || continue
            cp "$f" "$dest/3rdparty/$lib-$(basename "$f")"
        done
    done
    if [[ -n $(qt_patches) ]]; then
        mkdir -p "$dest/patches"
        qt_patches | xargs cp -t "$dest/patches"
    fi
}

# ensure_qt: sets qt_prefix to the cached Qt, building it first when it is not there.
ensure_qt() {
    mkdir -p "$cache"
    qt_prefix=$cache/$(pkg_version qt6-base-dev | cut -d+ -f1)-$(qt_key)
    exec 8>"$qt_prefix.lock"
    flock 8
    if [[ -e $qt_prefix/.complete ]]; then
        log "Qt for MinGW-w64 from the cache: $qt_prefix"
    else
        rm -rf "$qt_prefix" # what a broken or stopped build left
        build_qt "$qt_prefix"
        touch "$qt_prefix/.complete"
    fi
    install_runtime "$qt_prefix"
    if [[ ! -d $qt_prefix/licences ]]; then # a Qt built before the licences were kept with it
        local work
        work=$(mktemp -d "$cache/work.XXXXXX")
        fetch_qt_source "$work"
        copy_qt_licences "$work/qtbase" "$qt_prefix"
        rm -rf "$work"
    fi
    exec 8>&-
}

# --- the program, its installer and zip ---------------------------------------------------------

build=$root/build/windows-app

# Same bytes from the same commit: file times and the linker's time stamps come from the commit.
source_date_epoch() {
    git -C "$root" log -1 --pretty=%ct 2>/dev/null ||
        date -d "$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -SDate)" +%s
}

build_program() {
    export VELLARO_QT_MINGW=$qt_prefix
    cmake --preset windows-app
    cmake --build --preset windows-app --parallel "$jobs"
}

# stage <folder>: what is installed, as it is installed: the program, the Qt DLLs it loads, Qt's
# Windows platform plugin and native style (the error box's look), the MinGW run time, licences.
stage() {
    local dir=$1 dll
    rm -rf "$dir"
    mkdir -p "$dir/platforms" "$dir/styles" "$dir/licences/Qt" "$dir/licences/MinGW-w64"
    $triple-strip --strip-unneeded -o "$dir/vellaro.exe" "$build/vellaro.exe"
    for dll in Qt6Core Qt6Gui Qt6Widgets libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
        $triple-strip --strip-unneeded -o "$dir/$dll.dll" "$qt_prefix/bin/$dll.dll"
    done
    $triple-strip --strip-unneeded -o "$dir/platforms/qwindows.dll" "$qt_prefix/plugins/platforms/qwindows.dll"
    # The native style: qwindowsvistastyle.dll, from Qt 6.7 on qmodernwindowsstyle.dll.
    for dll in "$qt_prefix"/plugins/styles/q*style.dll; do
        $triple-strip --strip-unneeded -o "$dir/styles/$(basename "$dll")" "$dll"
    done
    cp "$root/LICENSE" "$dir/LICENSE.txt"
    cp -r "$qt_prefix/licences/." "$dir/licences/Qt/"
    qt_notice >"$dir/licences/Qt/README.txt"
    cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$dir/licences/MinGW-w64/GCC-runtime-copyright.txt"
    cp /usr/share/doc/mingw-w64-common/copyright "$dir/licences/MinGW-w64/mingw-w64-copyright.txt"
    find "$dir" -type d -exec chmod 755 {} + && find "$dir" -type f -exec chmod 644 {} +
    find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

qt_notice() {
    local qt_version changes=unchanged
    qt_version=$(pkg_version qt6-base-dev | cut -d+ -f1)
    [[ -z $(qt_patches) ]] || changes='with the changes in patches\'
    printf '%s\r\n' \
        "Vellaro uses Qt $qt_version (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins in" \
        "platforms\\ and styles\\) under the GNU Lesser General Public License version 3" \
        "(LGPL-3.0-only.txt); Qt is also available under the GNU GPL version 2 or 3." \
        "" \
        "The DLLs were built $changes from Debian's source package qt6-base $(pkg_version qt6-base-dev)" \
        "(http://deb.debian.org/debian/pool/main/q/qt6-base/) with MinGW-w64's GCC" \
        "$($triple-gcc-posix -dumpversion), configured with" \
        "  ${qt_options[*]}" \
        "Any build of Qt $qt_version for MinGW-w64 of the same configuration can replace them." \
        "The licences of the libraries built into them are in 3rdparty\\." \
        "" \
        "The MinGW-w64 run time (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) comes" \
        "from Debian's MinGW-w64 packages; their copyright files are in ..\\MinGW-w64\\."
}

# staged_files <folder>: its files relative to it, in a fixed order.
staged_files() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
windows_path() { local p=${1//\//\\}; echo "${p#.}"; }

# installer_files <folder>: the NSIS macros that install its files, and that run a macro of
# vellaro.nsi on each file and each folder (deepest first) as they are installed.
installer_files() {
    local dir=$1 f d last=
    echo '!macro VellaroFiles'
    while read -r f; do
        d=$(dirname "$f")
        if [[ $d != "$last" ]]; then
            [[ $d == . ]] && echo '    SetOutPath "$INSTDIR"' || echo "    SetOutPath \"\$INSTDIR\\$(windows_path "$d")\""
            last=$d
        fi
        echo "    File \"$dir/$f\""
    done < <(staged_files "$dir")
    echo '!macroend'
    echo '!macro VellaroEachFile DO UN'
    while read -r f; do
        echo "    !insertmacro \${DO} \"\${UN}\" \"\$INSTDIR\\$(windows_path "$f")\""
    done < <(staged_files "$dir")
    echo '!macroend'
    echo '!macro VellaroEachFolder DO UN'
    while read -r d; do
        echo "    !insertmacro \${DO} \"\${UN}\" \"\$INSTDIR\\$(windows_path "$d")\""
    done < <(cd "$dir" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r)
    echo '!macroend'
}

# licence_rtf <text file>: the text for the installer's licence page, line for line, in Tahoma at
# 7.5 points: the size at which the longest line of LICENSE fits the page's box (8 points, the
# dialogs' own, wraps its last words onto lines of their own).
licence_rtf() {
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\\fs15\r\n'
    sed -e 's/[\\{}]/\\&/g' -e 's/$/\\par\r/' "$1"
    printf '}\r\n'
}

# make_installer <staged folder> <setup.exe> <version x.y.z> <version x.y.z.w>
make_installer() {
    local dir=$1 setup=$2 nsh=$build/installer-files.nsh
    installer_files "$dir" >"$nsh"
    makensis -V2 -DVERSION="$3" -DVERSION4="$4" \
        -DSIZE_KB="$(du -sk --apparent-size "$dir" | cut -f1)" -DLICENSE="$licence" \
        -DFILES="$nsh" -DOUTFILE="$setup" "$root/packaging/windows/vellaro.nsi"
}

# make_zip <staged folder> <zip>: the same files under one folder, in a fixed order, each with
# the commit's time and a fixed mode, and nothing else of the file system (no extra fields).
make_zip() {
    python3 - "$1" "$2" "$SOURCE_DATE_EPOCH" <<'PY'
import os, sys, time, zipfile
staged, path, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
top = os.path.basename(path)[: -len(".zip")]
stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip cannot hold times before 1980
files = sorted(
    os.path.relpath(os.path.join(folder, name), staged)
    for folder, _, names in os.walk(staged) for name in names)
with zipfile.ZipFile(path + ".part", "w") as archive:
    for name in files:
        info = zipfile.ZipInfo(top + "/" + name, stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o100644 << 16
        info.create_system = 3
        with open(os.path.join(staged, name), "rb") as source:
            archive.writestr(info, source.read(), compresslevel=9)
os.replace(path + ".part", path)
PY
}

package() {
    version4=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    version=$(cut -d. -f1-3 <<<"$version4")
    setup=$build/vellaro-$version-win64-setup.exe
    zip=$build/vellaro-$version-win64.zip
    stage "$build/stage"
    licence=$build/licence-page.rtf
    licence_rtf "$root/LICENSE" >"$licence"
    make_installer "$build/stage" "$setup" "$version" "$version4"
    make_zip "$build/stage" "$zip"
    log "$(stat -c '%n: %s bytes' "$setup" "$zip" | tr '\n' ' ')"
}

# The same files as a later release, for the tests of upgrades and downgrades.
package_later() {
    local major minor patch rest
    IFS=. read -r major minor patch rest <<<"$version4"
    later=$major.$minor.$((patch + 1))
    later_setup=$build/later/vellaro-$later-win64-setup.exe
    mkdir -p "$build/later"
    make_installer "$build/stage" "$later_setup" "$later" "$later.$rest"
}

# --- main -----------------------------------------------------------------------------------------

scripts/deps.sh windows
qt_version_options
ensure_qt
if [[ $mode == qt ]]; then
    echo "$qt_prefix"
    exit 0
fi
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(source_date_epoch)
build_program
package
if [[ $mode == test ]]; then
    package_later
    tests/windows/run.sh "$build" "$setup" "$later_setup"
fi
