#!/usr/bin/env bash
# The launcher and the window belong together on X11: docks and task bars match a window to
# its desktop entry by WM_CLASS, so the entry's StartupWMClass must be the window's class,
# Exec must start the program that gives the instance name, and the icon the window shows
# (_NET_WM_ICON) must be the one installed under the entry's Icon name.
#
#   launcher_x11.sh <path to vellaro> <packaging directory> [look.py]
set -euo pipefail

program=$(realpath "$1")
packaging=$(realpath "$2")
here=$(dirname "${BASH_SOURCE[0]}")
look=${3:-$here/look.py}
desktop=$packaging/org.vellaro.Vellaro.desktop

source "$here/e2e_common.sh"

# key <name>: the value of a key of the desktop entry's main group.
key() { awk -F= -v k="$1" '/^\[/ { main = ($0 == "[Desktop Entry]") } main && $1 == k { print substr($0, length(k) + 2); exit }' "$desktop"; }

x_session_start "$scratch" openbox || fail "no X session"
program_window_start "$scratch/vellaro.log" || fail "no window"

wm_class=$(xprop -id "$program_window" WM_CLASS)
instance=$(sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"$/\1/p' <<<"$wm_class")
class=$(sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"$/\2/p' <<<"$wm_class")
log "WM_CLASS instance '$instance', class '$class'"
log "desktop entry StartupWMClass '$(key StartupWMClass)', Exec '$(key Exec)', Icon '$(key Icon)'"

[[ -n $class ]] || failed+=("the window has no WM_CLASS")
[[ $(key StartupWMClass) == "$class" ]] || failed+=("StartupWMClass '$(key StartupWMClass)' is not the window's class '$class'")
[[ $(key Exec) == "$instance" ]] || failed+=("Exec '$(key Exec)' does not start the program named '$instance'")
[[ $(key Icon) == "$(basename "$desktop" .desktop)" ]] || failed+=("Icon '$(key Icon)' is not the entry's own name")

xprop -id "$program_window" -notype 32c _NET_WM_ICON >"$scratch/icon.txt"
/usr/bin/python3 "$look" icon "$scratch/icon.txt" "$packaging"/icons/vellaro-{16,32,48}.png ||
    failed+=("the window's icon is not the installed icon")

program_window_close || failed+=("the program did not end with exit code 0")

fail_if_any
log "passed"
