#!/usr/bin/env bash
# Long texts in the real window under Xvfb and openbox: for 10^5, 10^6 and 10^7 characters of
# digits (zeros, then a 1: the press logs 1+2=3) and of letters (the press brings up the error
# box) pasted into Edit1, with 2 in Edit2, it measures on the X server
#   paste  the time from Ctrl+V to the text showing in the field,
#   press  the time from the click on + to the log line, or to the box, painted,
#   idle   the program's CPU over 10 s with the focus in the field, after the paste,
#   peak   the program's peak resident memory (VmHWM) at the end, against the empty program's
#          and against the target: 4x the text's UTF-16 size plus the empty program's.
# and, for a line of 10^6 letters pasted into the log, the idle CPU with the caret in it.
# In the log, for one line of each script (letters, digits, letters with combining accents,
# Hebrew, letters with tabs) at each size of VELLARO_LOG_SIZES (default 10^6 and 10^7):
#   paste  Ctrl+V to the line showing, the view at its end,
#   type   a letter typed at its end (at its start for Hebrew, whose end is out of view), shown,
#   home   Ctrl+Home, the view back at its start,
#   select Ctrl+Shift+End, the whole line selected and shown,
#   idle   the program's CPU over 10 s with the caret in the line,
# each bounded by 60 s (a step over it is "timeout" and ends that run); and a log of 10^6
# lines: the time to paste them, then the time to paste one line more.
# A fresh program for every text; every measurement is repeated and the medians are printed.
#
#   bench/long_text/run_long_text_bench.sh [build dir | path to vellaro] [repetitions] [sizes...]
#
# Default: build/release (configured and built here), 3 repetitions, sizes 100000 1000000
# 10000000. The figures are printed and kept in <build dir>/bench-results/long_text.txt.
# VELLARO_LONG_TEXT_PARTS picks what runs: "fields log" (the default), or either alone;
# VELLARO_LOG_SIZES and VELLARO_LOG_SCRIPTS narrow the log's part (scripts "none": the
# log of 10^6 lines alone).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
jobs=${VELLARO_JOBS:-$(nproc)}
target=${1:-$root/build/release}
repetitions=${2:-3}
shift $(($# >= 2 ? 2 : $#))
sizes=("$@")
((${#sizes[@]})) || sizes=(100000 1000000 10000000)
readonly timeout_ms=120000 idle_seconds=10 log_step_ms=60000
read -r -a parts <<<"${VELLARO_LONG_TEXT_PARTS:-fields log}"
read -r -a log_sizes <<<"${VELLARO_LOG_SIZES:-1000000 10000000}"
read -r -a log_scripts <<<"${VELLARO_LOG_SCRIPTS:-letters digits combining hebrew tabs}"
readonly title='Велларо'
# Spots in the client area, logical pixels at 100 %: the field without its caret's places
# at either end, the log's first line, the fields and the + button.
readonly field_region=(22 136 76 24) memo_region=(4 4 200 26) memo_whole=(4 4 226 96) memo_line=(4 4 238 26)
readonly edit1_spot=(60 148) edit2_spot=(180 148) button1_spot=(38 244) memo_spot=(125 60)

if [[ -x $target && ! -d $target ]]; then
    vellaro=$(realpath "$target")
    results=$(dirname "$(dirname "$vellaro")")/bench-results
else
    build=$(realpath -m "$target")
    if [[ $# -eq 0 && $target == "$root/build/release" ]]; then
        (cd "$root" && cmake --preset release >/dev/null)
    fi
    cmake --build "$build" --parallel "$jobs" --target vellaro
    vellaro=$build/ui/vellaro
    results=$build/bench-results
fi
probe_build=$root/build/bench-long-text
cmake -S "$root/bench/long_text" -B "$probe_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$probe_build" --parallel "$jobs" >/dev/null
probe=$probe_build/long_text_probe

source "$root/tests/e2e/x_session.sh"
scratch=$(mktemp -d)
trap 'x_session_stop; rm -rf "$scratch"' EXIT
x_session_start "$scratch" openbox

status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
click() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }

# start_program: a fresh vellaro, its window active; sets pid and window.
start_program() {
    x_session_launch "$scratch/vellaro.log" "$vellaro"
    pid=$x_session_program_pid
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    xdotool windowactivate --sync "$window"
    sleep 0.5
}

stop_program() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    x_session_program_pid=
}

# make_text <kind> <size> <file>
make_text() {
    case $1 in
    digits) { head -c $(($2 - 1)) /dev/zero | tr '\0' '0'; printf 1; } >"$3" ;;
    letters) head -c "$2" /dev/zero | tr '\0' 'a' >"$3" ;;
    esac
}

# measure_once <kind> <size>: prints "paste_ms press_ms press_outcome idle_percent hwm_kb base_kb"
measure_once() {
    local text=$scratch/text paste press idle base hwm
    make_text "$1" "$2" "$text"
    start_program
    base=$(status_kb "$pid" VmHWM)
    click "${edit2_spot[@]}"
    xdotool type 2
    click "${edit1_spot[@]}"
    xclip -selection clipboard -i "$text"
    sleep 0.3
    paste=$("$probe" "$timeout_ms" "$window" "${field_region[@]}" xdotool key --clearmodifiers ctrl+v || true)
    sleep 1
    idle=$(x_session_cpu "$pid" "$idle_seconds")
    press=$("$probe" "$timeout_ms" "$window" "${memo_region[@]}" \
        xdotool mousemove --sync --window "$window" "${button1_spot[@]}" click 1 || true)
    sleep 0.5
    hwm=$(status_kb "$pid" VmHWM)
    stop_program
    echo "${paste%% *} ${press%% *} ${press##* } $idle $hwm $base"
}

# measure_log: prints the idle CPU per cent with a pasted line of 10^6 letters in the log.
measure_log() {
    local idle
    make_text letters 1000000 "$scratch/text"
    start_program
    xclip -selection clipboard -i "$scratch/text"
    click "${memo_spot[@]}"
    xdotool key --clearmodifiers ctrl+v
    sleep 2
    idle=$(x_session_cpu "$pid" "$idle_seconds")
    stop_program
    echo "$idle"
}

# make_line <script> <size> <file>: one line of that many UTF-16 code units, no line break.
make_line() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
script, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
unit = {"letters": "a", "digits": "0123456789", "combining": "e\u0301",
        "hebrew": "\u05e9\u05dc\u05d5\u05dd ", "tabs": "ab\t"}[script]
text = (unit * (size // len(unit) + 1))[:size]
open(path, "w", encoding="utf-8").write(text)
PY
}

# probe_ms <command>...: the time to the log's first line settling, or "timeout".
probe_ms() { probe_region_ms "${memo_region[@]}" "$@"; }

# probe_region_ms <x> <y> <width> <height> <command>...: the same for a region of the log.
probe_region_ms() {
    local answer region=("$1" "$2" "$3" "$4")
    shift 4
    answer=$("$probe" "$log_step_ms" "$window" "${region[@]}" "$@" || true)
    echo "${answer%% *}"
}

# measure_log_line <script> <size>: prints "paste_ms type_ms home_ms select_ms idle_percent"
measure_log_line() {
    local results=() step
    make_line "$1" "$2" "$scratch/text"
    start_program
    click "${memo_spot[@]}"
    xclip -selection clipboard -i "$scratch/text"
    sleep 0.3
    # A right-to-left line is aligned to the right and runs on to the left out of reach, as
    # in Qt's plain text edit: only its start shows, so the letter is typed there.
    local typing="type x"
    [[ $1 == hebrew ]] && typing="key --clearmodifiers ctrl+Home type x"
    for step in "key --clearmodifiers ctrl+v" "$typing" "key --clearmodifiers ctrl+Home" \
        "key --clearmodifiers ctrl+shift+End"; do
        # A letter typed at the end of a repeating line shows at the right edge only: the
        # line moves left by a letter, which may leave the rest looking the same.
        local region=("${memo_region[@]}")
        [[ $step == "$typing" ]] && region=("${memo_line[@]}")
        # shellcheck disable=SC2086
        results+=("$(probe_region_ms "${region[@]}" xdotool $step)")
        [[ ${results[-1]} == timeout ]] && break
    done
    while ((${#results[@]} < 4)); do results+=(timeout); done
    if [[ ${results[3]} == timeout ]]; then
        results+=(-)
    else
        sleep 1
        results+=("$(x_session_cpu "$pid" "$idle_seconds")")
    fi
    stop_program
    echo "${results[*]}"
}

# measure_log_lines: prints "paste_ms one_more_ms" for a log of 10^6 lines and one line more.
measure_log_lines() {
    local many one
    python3 -c 'import sys; sys.stdout.write("1+2=3\n" * 999999 + "1+2=3")' >"$scratch/lines"
    printf '2+2=4\n' >"$scratch/line"
    start_program
    click "${memo_spot[@]}"
    xclip -selection clipboard -i "$scratch/lines"
    sleep 0.3
    many=$(probe_ms xdotool key --clearmodifiers ctrl+v)
    one=timeout
    if [[ $many != timeout ]]; then
        xclip -selection clipboard -i "$scratch/line"
        sleep 0.3
        # All lines alike: only the whole view, its lines moved up by one, shows the answer.
        one=$(probe_region_ms "${memo_whole[@]}" xdotool key --clearmodifiers ctrl+v)
    fi
    stop_program
    echo "$many $one"
}

# median_or_timeout <column> <file>: the median, or "timeout" when any run timed out there.
median_or_timeout() {
    if awk -v c="$1" '$c == "timeout" || $c == "-" { found = 1 } END { exit !found }' "$2"; then
        echo timeout
    else
        median "$1" "$2"
    fi
}

# median <column> <file>
median() { sort -g -k "$1,$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

wants() { [[ " ${parts[*]} " == *" $1 "* ]]; }

fields_part() {
    echo "Long texts in Edit1 under Xvfb + openbox; $repetitions runs each, medians; $vellaro"
    printf '%-8s %9s %10s %10s %-7s %8s %9s %9s %10s\n' text size "paste ms" "press ms" answer "idle %" \
        "peak MB" "empty MB" "target MB"
    for kind in digits letters; do
        for size in "${sizes[@]}"; do
            : >"$scratch/runs"
            for ((i = 0; i < repetitions; i++)); do
                measure_once "$kind" "$size" >>"$scratch/runs"
            done
            cat "$scratch/runs" >>"$results/long_text.runs"
            awk -v kind="$kind" -v size="$size" -v paste="$(median 1 "$scratch/runs")" \
                -v press="$(median 2 "$scratch/runs")" -v answer="$(awk '{ print $3 }' "$scratch/runs" | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')" \
                -v idle="$(median 4 "$scratch/runs")" -v hwm="$(median 5 "$scratch/runs")" \
                -v base="$(median 6 "$scratch/runs")" 'BEGIN {
                    printf "%-8s %9d %10s %10s %-7s %8s %9.1f %9.1f %10.1f\n", kind, size, paste, press, answer, idle,
                        hwm / 1024, base / 1024, (base * 1024 + 8 * size) / 1048576
                }'
        done
    done
    : >"$scratch/runs"
    for ((i = 0; i < repetitions; i++)); do
        measure_log >>"$scratch/runs"
    done
    echo "log with a line of 10^6 letters, the caret in it: $(median 1 "$scratch/runs") % CPU idle"
}

log_part() {
    local script size i
    echo "One long line in the log under Xvfb + openbox; $repetitions runs each, medians; $vellaro"
    printf '%-10s %9s %10s %10s %10s %10s %7s\n' script size "paste ms" "type ms" "home ms" "select ms" "idle %"
    for script in "${log_scripts[@]}"; do
        [[ $script == none ]] && continue
        for size in "${log_sizes[@]}"; do
            : >"$scratch/runs"
            for ((i = 0; i < repetitions; i++)); do
                measure_log_line "$script" "$size" >>"$scratch/runs"
            done
            printf '%-10s %9d %10s %10s %10s %10s %7s\n' "$script" "$size" "$(median_or_timeout 1 "$scratch/runs")" \
                "$(median_or_timeout 2 "$scratch/runs")" "$(median_or_timeout 3 "$scratch/runs")" \
                "$(median_or_timeout 4 "$scratch/runs")" "$(median_or_timeout 5 "$scratch/runs")"
        done
    done
    : >"$scratch/runs"
    for ((i = 0; i < repetitions; i++)); do
        measure_log_lines >>"$scratch/runs"
    done
    echo "log of 10^6 lines: pasted in $(median_or_timeout 1 "$scratch/runs") ms, one line more in $(median_or_timeout 2 "$scratch/runs") ms"
}

mkdir -p "$results"
{
    if wants fields; then fields_part; fi
    if wants log; then log_part; fi
} | tee "$results/long_text.txt"
