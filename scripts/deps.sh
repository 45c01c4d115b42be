#!/usr/bin/env bash
# Installs what building, running and testing Vellaro needs on Debian 12.
# Packages already present are left alone; nothing is fetched from outside Debian's archive.
set -euo pipefail

packages=(
    # build and core tests
    build-essential cmake ninja-build pkg-config libgtest-dev libbenchmark-dev
    # the window
    qt6-base-dev qt6-base-dev-tools libgl-dev
    # fuzzing and sanitizers
    clang libclang-rt-14-dev
    # cross-check on AArch64
    g++-aarch64-linux-gnu qemu-user
    # cross-check on Windows, CI only (ci): MinGW-w64, GoogleTest's sources to build for it, Wine
    g++-mingw-w64-x86-64 googletest wine wine64
    # desktop end-to-end test, screenshot and start-up benchmark
    xvfb openbox xdotool x11-utils imagemagick fonts-dejavu-core xclip libxcb1-dev
    # packaging checks
    desktop-file-utils appstream libxml2-utils binutils-mingw-w64-x86-64 dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    if [[ $(id -u) -eq 0 ]]; then apt=(apt-get); else apt=(sudo apt-get); fi
    "${apt[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
