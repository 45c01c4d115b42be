#!/usr/bin/env bash
# The real program started where no display can be opened: without DISPLAY and
# WAYLAND_DISPLAY, with a DISPLAY at which no server answers, and asked for Wayland where
# no compositor runs. Each time it must print
# one line, "vellaro: cannot open a display: ..." naming both variables, and exit with 1.
#
#   e2e_no_display.sh <path to vellaro>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# run_without <description> <environment assignments>...
run_without() {
    local what=$1 status=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch" "$@" \
        timeout 30 "$program" >"$scratch/out" 2>"$scratch/err" || status=$?
    ((status == 1)) || fail "$what: exit status $status, expected 1; stderr: $(cat "$scratch/err")"
    [[ ! -s $scratch/out ]] || fail "$what: wrote to stdout: $(cat "$scratch/out")"
    (($(wc -l <"$scratch/err") == 1)) || fail "$what: expected one line on stderr, got: $(cat "$scratch/err")"
    grep -Eq '^vellaro: cannot open a display: .*DISPLAY.*WAYLAND_DISPLAY' "$scratch/err" ||
        fail "$what: unexpected message: $(cat "$scratch/err")"
    log "$what: $(cat "$scratch/err")"
}

run_without "no display variables"
run_without "no server at DISPLAY" DISPLAY=:32767
run_without "Wayland asked for, no compositor" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=vellaro-none
log "passed"
