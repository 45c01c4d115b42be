#!/usr/bin/env bash
# End-to-end test of the Windows installer under Wine, in a Wine prefix of its own, on Xvfb with
# openbox: a silent install puts exactly the staged files, the Start-menu shortcut and the
# uninstall entry in place, and no desktop shortcut; the installed program shows its window, logs 2+3=5 (read back through
# the clipboard), shows the error box for "abc" with nothing logged and ends with 0 on Alt+F4, at
# 96 and at 144 DPI; the end of the session closes it with 0 as well, an error box up or not; a silent uninstall leaves
# no file, shortcut or registry key behind. The installer's own exit status is not trusted:
# what it installed is checked.
#
# After the end of the session and before 144 DPI, the installer's own cases, in the same prefix
# (installer_cases.sh): install, upgrade and uninstall while Vellaro runs, silent and through
# their dialogs; a file held by another program; a downgrade; the language from Windows' display
# language or from the language page; the desktop shortcut chosen on the components page.
#
#   e2e_installer.sh <setup.exe> <staged folder> <setup.exe of a later version, same files>
#
# VELLARO_SCREENSHOTS=<folder>: keeps the window's pictures there (windows-96dpi.png, -144dpi.png)
# and the installer's pages and boxes (installer-*.png).
set -euo pipefail

setup=$(realpath "$1")
staged=$(realpath "$2")
later_setup=$(realpath "$3")
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_common.sh"
wine_run=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../cmake/toolchains/wine-run.sh")
e2e_logs=(xvfb openbox install vellaro uninstall installer hold)
e2e_failure_shot=$workdir/e2e_installer-failure.png
# Wine's first start in a new prefix takes a while on a loaded machine.
readonly wine_timeout=120

prefix=$scratch/wine-prefix
programs=$prefix/drive_c/Program\ Files/Vellaro
shortcut=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Vellaro.lnk
desktop_shortcut=$prefix/drive_c/users/Public/Desktop/Vellaro.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellaro'
export VELLARO_WINE_DISPLAY=1

wine() { "$wine_run" "$prefix" "$@"; }
wineserver_wait() {
    local server=wineserver
    [[ -x /usr/lib/wine/wineserver64 ]] && server=/usr/lib/wine/wineserver64
    WINEPREFIX=$prefix "$server" "$@"
}
registry_has_key() { wine reg query "$1" >/dev/null 2>&1; }

poll() { x_session_poll "$@"; }

# Clicks at a point given in logical pixels, on a screen of $scale percent.
scale=100
click_at() { xdotool mousemove --sync --window "$program_window" $(($1 * scale / 100)) $(($2 * scale / 100)) click 1; }

read_log() {
    click_at "${memo1_spot[@]}"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.3
    timeout 5 xclip -selection clipboard -out
}

wait_for_log() {
    local expected=$1 text=
    for _ in $(seq 20); do
        text=$(read_log 2>/dev/null) || true
        [[ $text == "$expected" ]] && return 0
        sleep 0.3
    done
    fail "the log reads '$text', expected '$expected'"
}

# enter <spot> <text>: replaces a field's text.
enter() {
    local x=$1 y=$2
    click_at "$x" "$y"
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 30 "$3"
}

find_program_window() {
    program_window=$(xdotool search --onlyvisible --name "^$program_window_title\$" 2>/dev/null | head -n 1)
    [[ -n $program_window ]]
}

# start_program [path]: the installed program, or the one at that path.
start_program() {
    x_session_launch "$scratch/vellaro.log" "$wine_run" "$prefix" "${1:-C:\Program Files\Vellaro\vellaro.exe}"
    # Found by its title; the window belongs to the Wine process started above. Searched again
    # until it shows: a search fails outright when a window goes away under it.
    program_window=
    poll "$wine_timeout" find_program_window || true
    [[ -n $program_window ]] || fail "no visible window titled '$program_window_title'"
    timeout 20 xdotool windowactivate --sync "$program_window" >/dev/null 2>&1 || fail "the window cannot be activated"
}

# run_program <dpi> <width> <height>: the window's size, an operation, the error box, Alt+F4.
run_program() {
    local dpi=$1 width=$2 height=$3 geometry box
    log "starting the installed program at $dpi DPI"
    start_program
    geometry=$(xdotool getwindowgeometry "$program_window")
    log "window: ${geometry//$'\n'/; }"
    grep -q "Geometry: ${width}x$height" <<<"$geometry" || fail "client area is not ${width}x$height at $dpi DPI"
    if [[ -n ${VELLARO_SCREENSHOTS:-} ]]; then
        sleep 1
        program_window_shot "$VELLARO_SCREENSHOTS/windows-${dpi}dpi.png"
    fi

    scale=$((dpi * 100 / 96))
    enter "${edit1_spot[@]}" 2
    enter "${edit2_spot[@]}" 3
    click_at "${button1_spot[@]}"
    wait_for_log "2+3=5"

    enter "${edit1_spot[@]}" abc
    click_at "${button1_spot[@]}"
    poll 30 test -n "$(error_box)" || fail "no error box for 'abc'"
    box=$(error_box)
    log "error box $box is up"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return >/dev/null 2>&1 || true
    poll 20 test -z "$(error_box)" || fail "the error box does not close"
    wait_for_log "2+3=5"

    log "closing with Alt+F4"
    program_window_close || fail "exit code $? after Alt+F4 at $dpi DPI, expected 0"
}

source "$(dirname "${BASH_SOURCE[0]}")/installer_cases.sh"
trap 'stop_background; x_session_stop; rm -rf "$scratch"' EXIT

need_tools Xvfb openbox xdotool xclip xwininfo xprop import x86_64-w64-mingw32-gcc
[[ -f $setup ]] || fail "no installer at $setup"

log "starting Xvfb and openbox"
x_session_start "$scratch" openbox || fail "no X session"

log "installing silently"
wine "$setup" /S >"$scratch/install.log" 2>&1 || true
poll "$wine_timeout" test -e "$programs/uninstall.exe" || fail "nothing installed in C:\\Program Files\\Vellaro"
wineserver_wait -w

expected=$(cd "$staged" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
installed=$(cd "$programs" && find . -type f | sed 's|^\./||' | grep -v '^uninstall\.exe$' | LC_ALL=C sort)
[[ $installed == "$expected" ]] || fail "installed files differ from the staged ones: $(diff <(echo "$expected") <(echo "$installed") | tr '\n' ' ')"
while read -r f; do
    cmp -s "$staged/$f" "$programs/$f" || fail "installed $f differs from the staged one"
done <<<"$expected"
log "$(wc -l <<<"$expected") files installed as staged, and uninstall.exe"
[[ -f $shortcut ]] || fail "no Start-menu shortcut"
registry_has_key "$uninstall_key" || fail "no uninstall entry"
uninstall_string=$(wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | tr -d '\r')
grep -q 'C:\\Program Files\\Vellaro\\uninstall.exe' <<<"$uninstall_string" || fail "uninstall entry: $uninstall_string"

run_program 96 250 336

log "the session ends while the program shows an error box"
start_program
program_pid=$x_session_program_pid
enter "${edit1_spot[@]}" abc
click_at "${button1_spot[@]}"
poll 30 test -n "$(error_box)" || fail "no error box for 'abc'"
wine wineboot --end-session >"$scratch/end-session.log" 2>&1 || true
expect_exit_0 "$program_pid" "the end of the session"

installer_cases

log "144 DPI"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
wineserver_wait -k || true
wineserver_wait -w || true
run_program 144 375 504

log "uninstalling silently"
wine "$programs/uninstall.exe" /S >"$scratch/uninstall.log" 2>&1 || true
# The uninstaller runs from a copy of itself and returns at once: wait for what it removes.
poll "$wine_timeout" test ! -e "$programs" || fail "C:\\Program Files\\Vellaro is still there: $(cd "$programs" && find . | tr '\n' ' ')"
wineserver_wait -w
[[ ! -e $shortcut ]] || fail "the Start-menu shortcut is still there"
[[ ! -e $desktop_shortcut ]] || fail "the desktop shortcut is still there"
registry_has_key "$uninstall_key" && fail "the uninstall entry is still there"

log "passed: the installer's cases, installed, 2+3=5 and the error box at 96 and 144 DPI, exit 0 on Alt+F4 and at the session's end, uninstalled"
