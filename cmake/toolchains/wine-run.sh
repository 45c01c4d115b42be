#!/usr/bin/env bash
# Runs a Windows executable under Wine, as the emulator of the windows build:
#
#   wine-run.sh <wine prefix> <program.exe> [arguments...]
#
# The prefix is created on first use (once, also when ctest starts several programs at the same
# time), with the fonts the tests draw with in its Fonts folder, all from scripts/deps.sh: Wine's
# Tahoma (Wine does not load it by itself, and text would fall back to a serif font) and a CJK
# face. No other font of the machine is seen: fontconfig is given no folders, so what is drawn
# does not depend on what else is installed. Wine stays quiet and headless: no debug channels, no display even
# when one is set (unless VELLARO_WINE_DISPLAY=1: the window's tests run on Wine's own windows
# platform, on the X server of $DISPLAY), and no offer to install Mono or Gecko. The program's
# exit status is passed on.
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

# The fonts of the prefix; a prefix made with other fonts (or with the machine's) is made anew.
fonts=(
    /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf
    /usr/share/fonts/truetype/wqy/wqy-microhei.ttc
)
fonts_stamp="fonts: ${fonts[*]##*/}; fontconfig: none"

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export FONTCONFIG_FILE=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/wine-fonts.conf
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
[[ ${VELLARO_WINE_DISPLAY:-} == 1 ]] || unset DISPLAY

# Under one lock: the prefix is created on first use, and a wineserver is started when none runs,
# with the services Wine starts alongside, away from the program's stdout and stderr. Started by
# the program they would inherit them, and ctest would wait for the services to end, seconds
# after the program, before it read the output to the end.
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [[ $(cat "$prefix/.ready" 2>/dev/null) != "$fonts_stamp" ]]; then
        [[ ! -d $prefix ]] || "$wineserver" -k >/dev/null 2>&1 9>&- || true
        rm -rf "$prefix"
        # wineboot returns while the services it started still finish setting the prefix up;
        # waiting for the wineserver to end leaves a settled prefix.
        if ! { "$wine" wineboot --init && "$wineserver" -w; } >"$prefix.log" 2>&1 9>&-; then
            echo "wine-run.sh: creating the Wine prefix $prefix failed, see $prefix.log" >&2
            exit 1
        fi
        for font in "${fonts[@]}"; do
            [[ ! -e $font ]] || cp "$font" "$prefix/drive_c/windows/Fonts/"
        done
        echo "$fonts_stamp" >"$prefix/.ready"
    fi
    # A second wineserver sees the running one and exits with a failure.
    if "$wineserver" </dev/null >/dev/null 2>&1 9>&-; then
        "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$prefix.lock"

exec "$wine" "$@"
