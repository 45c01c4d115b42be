# The program's window in a session of x_session.sh, for the desktop tests. Source this file
# after x_session.sh.
#
#   program_window_start <log> <env assignment>...  starts the program with those variables
#                                                   set, finds its window and waits until it is
#                                                   painted
#   program_window_find                             finds the window of the program that
#                                                   x_session_launch started and activates it;
#                                                   sets program_window. If it cannot, says why
#                                                   on stderr and returns 1
#   program_window_drop                             ends a program whose window did not come up
#   program_window_shot <png>                       a screenshot of the client area alone
#   program_window_close                            Alt+F4; fails unless the program ends with 0
#   click_at <x> <y> [<button>]                     one click (default: left) at a point of the
#                                                   client area
#   program_window_settled [<seconds>]              waits until the window has handled all input
#                                                   sent so far: it answers two pings in turn
#                                                   (each within 60 s by default, for a
#                                                   sanitizers' build); fails the test if not
#   control_text <x> <y>                            the whole text of the control at that point,
#                                                   selected and copied with the keyboard, read
#                                                   from the CLIPBOARD; empty for an empty control
#   error_box                                       the id of the visible error box, if one is up
#
# Needs $program, the path of the executable, and VELLARO_WINDOW_PING, the path of window_ping
# (the build passes it to every desktop test).

program_window=
program_window_title='Велларо'

# Where the controls lie in the client area, in logical pixels (the window opens at 100 %):
# the log, the two fields and +.
readonly memo1_spot=(125 60) edit1_spot=(60 148) edit2_spot=(180 148) button1_spot=(38 244)

program_window_start() {
    local log=$1
    shift
    x_session_launch "$log" env "$@" "$program"
    program_window_find || return 1
    # Mapped is not yet painted: wait until the bottom-right corner, always fill, shows it.
    local tries corner
    for ((tries = 100; tries > 0; tries--)); do
        corner=$(import -window "$program_window" -gravity SouthEast -crop 1x1+0+0 -format '%[pixel:p{0,0}]' info:- 2>/dev/null) || true
        [[ $corner == 'srgb(28,206,194)' ]] && return 0
        sleep 0.1
    done
    return 1
}

program_window_find() {
    program_window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$program_window_title\$" | head -n 1) || true
    if [[ -z $program_window ]]; then
        echo "no visible window titled '$program_window_title' within 20s" >&2
        return 1
    fi
    if [[ $(xdotool getwindowpid "$program_window") != "$x_session_program_pid" ]]; then
        echo "window $program_window does not belong to the program" >&2
        return 1
    fi
    if ! timeout 20 xdotool windowactivate --sync "$program_window" >/dev/null 2>&1; then
        echo "window $program_window cannot be activated" >&2
        return 1
    fi
}

program_window_drop() {
    kill "$x_session_program_pid" 2>/dev/null || true
    x_session_program_pid=
}

program_window_shot() { import -window "$program_window" "$1"; }

program_window_close() {
    local pid=$x_session_program_pid status=0 attempt tries
    # A window manager only just started may not have its key bindings yet: ask again.
    for ((attempt = 0; attempt < 4; attempt++)); do
        xdotool windowactivate --sync "$program_window" key --clearmodifiers alt+F4 >/dev/null 2>&1 || true
        for ((tries = 50; tries > 0; tries--)); do
            kill -0 "$pid" 2>/dev/null || break 2
            sleep 0.1
        done
    done
    kill -0 "$pid" 2>/dev/null && return 1
    wait "$pid" || status=$?
    x_session_program_pid=
    return "$status"
}

# The move and the click go to the server in one stream, which it takes in order: the click
# lands where the pointer was put. (--sync would wait for the pointer to move, which it never
# does when it is already there: 15 s.)
click_at() { xdotool mousemove --window "$program_window" "$1" "$2" click "${3:-1}"; }

# The window's toolkit answers a ping from its event loop. Qt answers it as it reads it, while
# keys read with it wait for their turn, which comes before it reads again: only the second of
# two pings in turn comes after all the input sent before the first. (Once behind a slow key,
# a select-all of 10^6 characters under the sanitizers, the first came before the next key.)
program_window_settled() {
    local ping
    for ping in first second; do
        "${VELLARO_WINDOW_PING:?the path of window_ping}" "$program_window" "${1:-60}" >/dev/null ||
            fail "the window did not answer a $ping ping within ${1:-60}s"
    done
}

# An empty control copies nothing and leaves the clipboard as it was: it holds a marker of its
# own first, taken for no text. The copy is read once the window has handled the keys.
control_text() {
    local marker='(nothing copied)' text
    printf '%s' "$marker" | xclip -selection clipboard -i >/dev/null 2>&1
    x_session_poll 10 eval '[[ $(xclip -selection clipboard -out 2>/dev/null) == "$marker" ]]' ||
        fail "xclip did not take the clipboard"
    program_window_settled
    click_at "$1" "$2"
    xdotool key --clearmodifiers ctrl+a ctrl+c
    program_window_settled
    text=$(timeout 10 xclip -selection clipboard -out 2>/dev/null) || true
    [[ $text == "$marker" ]] || printf '%s' "$text"
}

error_box() { xdotool search --onlyvisible --name '^Error$' | head -n 1; }
