#!/usr/bin/env bash
# Runs a Windows executable under Wine, as the emulator of the windows build:
#
#   wine-run.sh <wine prefix> <program.exe> [arguments...]
#
# The prefix is created on first use (once, also when ctest starts several programs at the same
# time). Wine stays quiet and headless: no debug channels, no display even when one is set, and
# no offer to install Mono or Gecko. The program's exit status is passed on.
set -euo pipefail

prefix=$(realpath -m -- "$1") # Wine wants an absolute path
shift

if [[ -x /usr/lib/wine/wine64 ]]; then
    wine=/usr/lib/wine/wine64 # Debian's wine64 keeps its loader and server off PATH
    wineserver=/usr/lib/wine/wineserver64
elif command -v wine64 >/dev/null; then
    wine=wine64
    wineserver=wineserver
else
    wine=wine
    wineserver=wineserver
fi

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [[ ! -e $prefix/.ready ]]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [[ ! -e $prefix/.ready ]]; then
            rm -rf "$prefix"
            # wineboot returns while the services it started still finish setting the prefix up;
            # waiting for the wineserver to end leaves a settled prefix for the programs.
            if ! { "$wine" wineboot --init && "$wineserver" -w; } >"$prefix.log" 2>&1; then
                echo "wine-run.sh: creating the Wine prefix $prefix failed, see $prefix.log" >&2
                exit 1
            fi
            touch "$prefix/.ready"
        fi
    ) 9>"$prefix.lock"
fi

exec "$wine" "$@"
