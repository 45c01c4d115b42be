# A private X session for the desktop tests, the screenshot and the start-up benchmark:
# Xvfb on a display it picks itself, optionally the openbox window manager. Source this file.
#
#   x_session_start <scratch dir> [openbox]   exports DISPLAY; returns non-zero if a server fails to come up
#                                             (the screen is $X_SESSION_SCREEN, default 1024x768x24)
#   x_session_launch <log file> <program>...  starts a program in the session; its pid: x_session_program_pid
#   x_session_stop                            ends the program (unless its pid was cleared), then
#                                             what x_session_start started, newest first
#   x_session_cpu <pid> <seconds>             waits that long and prints the share of one core the
#                                             process took meanwhile, in per cent, one decimal
#
# The session has no session bus and none of the user's settings, and Qt uses its X11 plugin
# whatever the surrounding run asked for. Its locale is C.UTF-8: in the plain C locale of a
# bare CI shell the X tools cannot convert the UTF-8 window title and xdotool finds no window.

x_session_pids=()
x_session_program_pid=

# x_session_poll <seconds> <command>...: polls the command every 0.1 s until it succeeds.
x_session_poll() {
    local tries=$(($1 * 10))
    shift
    while ((tries-- > 0)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

x_session_cpu() {
    local before after
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    sleep "$2"
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

x_session_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# One try at a session on the display given (none: the first free one), the server, then the
# window manager if asked for.
x_session_try() {
    local scratch=$1 wm=$2 display=${3:-}
    rm -f "$scratch/display"
    # shellcheck disable=SC2086 # no display given: no argument
    Xvfb $display -displayfd 3 -screen 0 "${X_SESSION_SCREEN:-1024x768x24}" -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    x_session_pids+=($!)
    # Up, or gone at once (another server's lock on the display asked for).
    if ! x_session_poll 15 eval "test -s '$scratch/display' || ! kill -0 $! 2>/dev/null" || ! test -s "$scratch/display"; then
        echo "Xvfb did not come up: $(cat "$scratch/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=:$(tr -d '[:space:]' <"$scratch/display")
    # A server of another mount namespace (its lock file out of sight here) may hold the
    # display's abstract socket, which clients try first: they would reach that server.
    if grep -q 'server already running' "$scratch/xvfb.log"; then
        echo "another X server holds the socket of $DISPLAY" >&2
        return 1
    fi

    if [[ $wm == openbox ]]; then
        openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
        x_session_pids+=($!)
        if ! x_session_poll 15 x_session_wm_ready; then
            echo "openbox did not come up on $DISPLAY: $(cat "$scratch/openbox.log"); Xvfb said: $(tail -n 5 "$scratch/xvfb.log")" >&2
            return 1
        fi
    fi
}

x_session_start() {
    local scratch=$1 wm=${2:-} attempt
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
    export XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/config HOME=$scratch/home
    mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
    # A session that does not come up goes, and another is tried on a display picked at random.
    x_session_try "$scratch" "$wm" && return 0
    for attempt in 1 2 3 4; do
        x_session_stop
        unset DISPLAY
        x_session_try "$scratch" "$wm" ":$((200 + RANDOM % 700))" && return 0
    done
    return 1
}

x_session_launch() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    x_session_program_pid=$!
}

x_session_stop() {
    local i
    if [[ -n $x_session_program_pid ]]; then
        kill "$x_session_program_pid" 2>/dev/null || true
        wait "$x_session_program_pid" 2>/dev/null || true
        x_session_program_pid=
    fi
    for ((i = ${#x_session_pids[@]} - 1; i >= 0; i--)); do
        kill "${x_session_pids[i]}" 2>/dev/null || true
        wait "${x_session_pids[i]}" 2>/dev/null || true
    done
    x_session_pids=()
x_session_program_pid=
}
