#!/usr/bin/env bash
# The window's size in device pixels at the scale factors people use, on a real X server
# (Xvfb and openbox), set both ways: through QT_SCALE_FACTOR, and through the X resource
# Xft.dpi as desktops set it (144 for 150 %). At factor s the X server must report a client
# area of ceil(250 s) x ceil(336 s), and Edit1 and Button6 must sit at their logical
# rectangles times s, rounded or rounded up, where a screenshot shows the fill stop.
#
#   scale_matrix.sh <path to vellaro> [look.py [<way>]]
#
# Each way in a session of its own, side by side; a way named runs alone. Screenshots are kept
# in the working directory as scale-<way>-<factor>.png.
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "${BASH_SOURCE[0]}")
look=${2:-$here/look.py}
source "$here/e2e_common.sh"

factors=(1 1.25 1.5 1.75 2 2.5)
ways=(QT_SCALE_FACTOR Xft.dpi)

need_tools Xvfb openbox xdotool xwininfo xrdb import convert /usr/bin/python3

if [[ -z ${3:-} ]]; then
    side_by_side way bash "$0" "$program" "$look" -- "${ways[@]}"
    log "passed, ${#factors[@]} factors, ${#ways[@]} ways"
    exit 0
fi
ways=("$3")
e2e_name+=" ($3)"

# Room for the largest window and its frame.
X_SESSION_SCREEN=1600x1200x24 x_session_start "$scratch" openbox || fail "no X session"
log "display $DISPLAY"

# ceil <factor> <logical>: the logical length times the factor, rounded up.
ceil() { awk -v s="$1" -v v="$2" 'BEGIN { p = s * v; c = int(p); if (c < p) c++; print c }'; }

printf '%-16s %-6s %-10s %-10s\n' way factor expected reported
for way in "${ways[@]}"; do
    for factor in "${factors[@]}"; do
        name=$way-$factor
        if [[ $way == Xft.dpi ]]; then
            dpi=$(awk -v s="$factor" 'BEGIN { print s * 96 }')
            echo "Xft.dpi: $dpi" | xrdb -load -
            environment=(QT_SCALE_FACTOR=)
        else
            xrdb -load /dev/null
            environment=(QT_SCALE_FACTOR="$factor")
        fi
        if ! program_window_start "$scratch/$name.log" "${environment[@]}"; then
            tail -n 20 "$scratch/$name.log" >&2
            failed+=("$name: no window")
            program_window_drop
            continue
        fi
        info=$(xwininfo -id "$program_window")
        width=$(awk '/Width:/ { print $2 }' <<<"$info")
        height=$(awk '/Height:/ { print $2 }' <<<"$info")
        expected="$(ceil "$factor" 250)x$(ceil "$factor" 336)"
        printf '%-16s %-6s %-10s %-10s\n' "$way" "$factor" "$expected" "${width}x$height"
        [[ ${width}x$height == "$expected" ]] || failed+=("$name: client area ${width}x$height, expected $expected")

        program_window_shot "$workdir/scale-$name.png"
        /usr/bin/python3 "$look" edges "$workdir/scale-$name.png" "$factor" || failed+=("$name: control rectangles")

        # The user can still shrink the window, and back at its size it is exact again.
        small=$((width / 2))x$((height / 2))
        timeout 5 xdotool windowsize --sync "$program_window" "${small%x*}" "${small#*x}" >/dev/null 2>&1 || true
        shrunk=$(xwininfo -id "$program_window" | awk '/Width:/ { w = $2 } /Height:/ { print w "x" $2 }')
        ((${shrunk%x*} < width && ${shrunk#*x} < height)) || failed+=("$name: asked for $small, the window stayed $shrunk")
        timeout 5 xdotool windowsize --sync "$program_window" "${expected%x*}" "${expected#*x}" >/dev/null 2>&1 || true
        back=$(xwininfo -id "$program_window" | awk '/Width:/ { w = $2 } /Height:/ { print w "x" $2 }')
        [[ $back == "$expected" ]] || failed+=("$name: asked for $expected again, got $back")
        program_window_close || failed+=("$name: the program did not end with exit code 0")
    done
done

fail_if_any
log "passed, ${#factors[@]} factors"
