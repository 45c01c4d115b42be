#!/usr/bin/env bash
# Makes docs/screenshot.png: the window under Xvfb and openbox after a few operations, cropped
# to the window and its frame.
#
#   scripts/screenshot.sh [path to vellaro]    default: build/release/ui/vellaro, built here
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

output=$root/docs/screenshot.png
title='Велларо'

if [[ $# -ge 1 ]]; then
    program=$(realpath "$1")
else
    scripts/deps.sh ci
    cmake --preset release
    cmake --build --preset release --parallel "${VELLARO_JOBS:-$(nproc)}" --target vellaro
    program=$root/build/release/ui/vellaro
fi

source "$root/tests/e2e/x_session.sh"
scratch=$(mktemp -d)
trap 'x_session_stop; rm -rf "$scratch"' EXIT

x_session_start "$scratch" openbox
# Numbers with a decimal point, whatever the locale of the machine that makes the picture.
export LC_ALL=C.UTF-8
x_session_launch "$scratch/vellaro.log" "$program"
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
xdotool windowactivate --sync "$window"

# Centres of the fields and the buttons in the client area, in logical pixels.
declare -A spot=(
    [Edit1]="60 148" [Edit2]="180 148"
    [Button1]="38 244" [Button2]="110 244" [Button5]="190 244" [Button3]="38 300" [Button4]="110 300"
)
click() { xdotool mousemove --sync --window "$window" ${spot[$1]} click 1; }
# fill <field> <text>: replaces the field's text by typing.
fill() { click "$1"; xdotool key --clearmodifiers ctrl+a; xdotool type --delay 20 "$2"; }
# press <a> <b> <button>
press() { fill Edit1 "$1"; fill Edit2 "$2"; click "$3"; }

press 2 3 Button1
press 7.5 2 Button3
press 1 3 Button4
press 1 0 Button4
press 10 0.25 Button2
press 200 15 Button5

# The pointer off the window, so that no button shows its hover state.
xdotool mousemove 0 0
sleep 0.5

# The frame's extents (left, right, top, bottom) around the client area, from the window manager.
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -dc '0-9 ,\n' | tr ',' ' ')
# The client area's place on the screen (xwininfo's, as xdotool's counts the frame twice).
info=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
width=$(awk '/Width:/ { print $NF }' <<<"$info")
height=$(awk '/Height:/ { print $NF }' <<<"$info")
crop=$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))
import -window root "$scratch/screen.png"
convert "$scratch/screen.png" -crop "$crop" +repage -strip -define png:exclude-chunks=date,time "PNG24:$output"
echo "wrote $output ($crop of the screen)"
