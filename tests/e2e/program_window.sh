# The program's window in a session of x_session.sh, for the desktop matrices. Source this file
# after x_session.sh.
#
#   program_window_start <log> <env assignment>...  starts the program with those variables
#                                                   set; sets program_window to its window id
#   program_window_shot <png>                       a screenshot of the client area alone
#   program_window_close                            Alt+F4; fails unless the program ends with 0
#
# Needs $program, the path of the executable.

program_window=
program_window_title='Велларо'

program_window_start() {
    local log=$1
    shift
    x_session_launch "$log" env "$@" "$program"
    program_window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$program_window_title\$" | head -n 1)
    [[ -n $program_window ]] || return 1
    [[ $(xdotool getwindowpid "$program_window") == "$x_session_program_pid" ]] || return 1
    timeout 20 xdotool windowactivate --sync "$program_window" >/dev/null 2>&1 || return 1
    # Mapped is not yet painted: wait until the bottom-right corner, always fill, shows it.
    local tries corner
    for ((tries = 100; tries > 0; tries--)); do
        corner=$(import -window "$program_window" -gravity SouthEast -crop 1x1+0+0 -format '%[pixel:p{0,0}]' info:- 2>/dev/null) || true
        [[ $corner == 'srgb(28,206,194)' ]] && return 0
        sleep 0.1
    done
    return 1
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
