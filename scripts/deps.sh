#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, on Debian 12 or 13; each purpose includes the one
# before it. Where a package's name carries a version, the release's own is asked of apt.
#
#   scripts/deps.sh run     compiler, CMake, Ninja and Qt: build the program, start it, package it
#   scripts/deps.sh test    adds what scripts/test.sh needs: GoogleTest, Google Benchmark, the X
#                           server, window manager and tools of the desktop test
#   scripts/deps.sh package adds to test the packaging checks: lintian, AppStream, diffoscope
#   scripts/deps.sh windows adds to run what scripts/windows.sh needs: MinGW-w64, Wine, NSIS, the
#                           tools that unpack Qt's source, and the X session of its tests
#   scripts/deps.sh ci      everything (the default): clang and the fuzzers' run time, the cross
#                           compilers and qemu, the other display servers, the packaging checks
#
# Packages already present are left alone; nothing is fetched from outside Debian's archive.
set -euo pipefail

purpose=${1:-ci}

if [[ $(id -u) -eq 0 ]]; then apt=(apt-get); else apt=(sudo apt-get); fi
# Another apt-get may hold the lock for a while (an upgrade, a parallel job): wait for it.
apt+=(-o DPkg::Lock::Timeout=600)
updated=
update() {
    [[ -n $updated ]] || "${apt[@]}" update -qq
    updated=1
}

# The LLVM version of the release's clang, which depends on clang-<version>: from the installed
# package, else from the archive's (a fresh machine's apt may not have read the archive yet).
clang_depends() {
    { dpkg-query -W -f='${Depends}' clang 2>/dev/null || true; } | grep -oE 'clang-[0-9]+' ||
        { apt-cache depends clang 2>/dev/null || true; } | grep -oE 'clang-[0-9]+'
}
llvm=
if [[ $purpose == ci ]]; then
    clang=$(clang_depends) || { update && clang=$(clang_depends); } || {
        echo "deps.sh: the archive has no clang" >&2
        exit 1
    }
    llvm=$(head -1 <<<"${clang#clang-}")
fi

run=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # the window reads the X11 clipboard on a connection of its own
    libxcb1-dev
    # dpkg-shlibdeps, which computes the package's Depends, looks at the binaries with it
    file
    # the source package is git's files at the commit, compressed by xz
    git xz-utils
)
test=(
    libgtest-dev libbenchmark-dev
    # the desktop end-to-end test; ImageMagick's import keeps a picture of a failure
    xvfb openbox xdotool x11-utils xclip imagemagick fonts-dejavu-core
    # the window on the desktops people run: xrdb sets Xft.dpi for the scale matrix, the GTK
    # platform theme and Adwaita for the theme matrix, Qt's Wayland backend (the package
    # recommends it) and weston, AT-SPI and pyatspi for the Wayland test
    x11-xserver-utils qt6-gtk-platformtheme gnome-themes-extra qt6-wayland weston
    dbus-daemon at-spi2-core python3 python3-pyatspi
    # the operand fields under input methods (ibus with Hangul and Pinyin, fcitx5), and two CJK
    # fonts of other heights, which the fields' baseline test draws with
    ibus ibus-hangul ibus-libpinyin fcitx5 fcitx5-frontend-qt6 fcitx5-hangul fonts-wqy-microhei fonts-wqy-zenhei
    # the operand field's comparison with the line edit picks each keyboard scheme through a
    # platform theme plugin of its own; the fields' accessibility test turns accessibility on
    # through Qt's platform layer
    qt6-base-private-dev
)
ci=(
    pkg-config
    # fuzzing and sanitizers: the run time of the LLVM that the release's clang is
    clang "libclang-rt-$llvm-dev"
    # the format check of the C++ sources
    clang-format
    # cross-checks: AArch64 under qemu, Windows under wine; GoogleTest's sources for them
    g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 googletest
    # start-up benchmark
    libxcb1-dev
    # .ci/chroot.sh: fresh Debian chroots, and the loopback of their network namespace
    debootstrap iproute2
)
# packaging/check.sh and check_reproducible.sh: the desktop entry, AppStream, the Windows
# resources, the manual page, lintian, and what differs between two builds
package=(
    desktop-file-utils appstream libxml2-utils dpkg-dev man-db lintian binutils-mingw-w64-x86-64
    diffoscope-minimal
)
# scripts/windows.sh: Qt built from Debian's source with MinGW-w64, the installer, Wine with the
# fonts of the tests' prefixes (its Tahoma, a CJK face), and the X session its end-to-end test drives
windows=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev dpkg-dev xz-utils perl python3 nsis wine wine64 fonts-wine
    fonts-wqy-microhei googletest
    xvfb openbox xdotool x11-utils xclip imagemagick
    # DejaVu's other faces, among the fonts Wine falls back on: without them the plain text edit
    # and the log draw the marks and emoji of the editors' comparison apart under Wine
    fonts-dejavu-extra
)

case $purpose in
    run) packages=("${run[@]}") ;;
    test) packages=("${run[@]}" "${test[@]}") ;;
    package) packages=("${run[@]}" "${test[@]}" "${package[@]}") ;;
    windows) packages=("${run[@]}" "${windows[@]}") ;;
    ci) packages=("${run[@]}" "${test[@]}" "${package[@]}" "${ci[@]}" "${windows[@]}") ;;
    *)
        echo "usage: scripts/deps.sh [run|test|package|windows|ci]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    update
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
