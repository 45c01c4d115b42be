#!/usr/bin/env bash
# Runs a Windows test program under Wine on a screen of <dpi> dots per inch, as Windows' display
# scale (96 is 100 %, 120 is 125 %, ...) sets it, in a Wine prefix of its own:
#
#   at_dpi.sh <wine prefix> <dpi> <program.exe> [arguments...]
#
# The program finds the DPI in VELLARO_DPI. Wine reads the screen's DPI when its server starts:
# after a change the prefix's server is ended, and the program's starts afresh.
set -euo pipefail
prefix=$1
dpi=$2
shift 2
wine_run=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../../cmake/toolchains/wine-run.sh
server=wineserver
[[ -x /usr/lib/wine/wineserver64 ]] && server=/usr/lib/wine/wineserver64

key='HKCU\Control Panel\Desktop'
if ! "$wine_run" "$prefix" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | grep -qi "0x$(printf '%x' "$dpi")\$"; then
    "$wine_run" "$prefix" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    WINEPREFIX=$(realpath -m -- "$prefix") "$server" -k || true
    WINEPREFIX=$(realpath -m -- "$prefix") "$server" -w || true
fi
VELLARO_DPI=$dpi exec "$wine_run" "$prefix" "$@"
