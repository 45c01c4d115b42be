#!/usr/bin/env bash
# A clipboard owner that never answers must not freeze the real program, under Xvfb and
# openbox. With such an owner holding CLIPBOARD and PRIMARY (hung_selection_owner), each way
# of pasting into each field and the log (Ctrl+V, Shift+Insert, middle click), five pastes
# in a row, and the context menus: after each the window must answer a ping
# (window_ping, _NET_WM_PING) within answer_bound; it used to take 15 s. What is typed while
# a paste waits waits behind it, and goes in once the paste is given up, with no change
# from the paste. A SIGTERM while a paste waits ends the program at once, with exit code 0
# (it used to take 14.5 s).
# A slow owner (answering after a second) shows that a late paste and the input after it
# land in the order they were given: the paste where the caret or the selection was, then
# what was typed, moved or deleted after it, a selection typed over included; an owner that
# answers once the program has given it up pastes nothing, not even into a paste asked for
# since. And an ordinary
# owner (xclip) still pastes into the fields and the log, a text of 10^6 characters in INCR
# pieces included. The edit menu offers "Paste" for xclip's text, and none once an owner
# has left its question unanswered.
#
# The parts (an ordinary owner, a silent one, a late one, answers too late) run side by side,
# each with a session and a program of its own; a part named runs alone.
#
#   e2e_hung_clipboard.sh <path to vellaro> <hung_selection_owner> <window_ping> [<part>]
set -euo pipefail

program=$(realpath "$1")
owner_tool=$(realpath "$2")
ping_tool=$(realpath "$3")
readonly answer_bound=2  # seconds; generous for a loaded machine: the freeze was 15 s
readonly owner_timeout=2 # seconds after which the program gives a silent owner up
readonly exit_bound=3    # seconds from SIGTERM to exit
readonly settle_bound=60 # seconds the window may take to catch up before its text is read

source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"
e2e_logs=(vellaro owner)
e2e_failure_shot=$workdir/e2e_hung_clipboard_failure.png

owner_pid=
owner_stop() {
    if [[ -n $owner_pid ]]; then
        kill "$owner_pid" 2>/dev/null || true
        wait "$owner_pid" 2>/dev/null || true
        owner_pid=
    fi
}
trap 'owner_stop; x_session_stop; rm -rf "$scratch"' EXIT

# owner_start [--answer-after <ms> <text>]: CLIPBOARD and PRIMARY to an owner that never
# answers, or answers late.
owner_start() {
    owner_stop
    "$owner_tool" "$@" clipboard primary >"$scratch/owner.log" 2>&1 &
    owner_pid=$!
    x_session_poll 10 grep -qx owner "$scratch/owner.log" || fail "the selection owner did not take the selections"
}

# answers <what>: the window answers a ping within answer_bound.
answers() {
    local took
    took=$("$ping_tool" "$program_window" "$answer_bound") || fail "$1: the window did not answer within ${answer_bound}s"
    log "$1: the window answered in $took ms"
}

# The controls by name, at their spots.
spot_of() {
    case $1 in
        Edit1) echo "${edit1_spot[@]}" ;;
        Edit2) echo "${edit2_spot[@]}" ;;
        Memo1) echo "${memo1_spot[@]}" ;;
    esac
}
# shellcheck disable=SC2046
click_on() { click_at $(spot_of "$1") "${2:-1}"; }

# A popup menu of the program: a window of its class other than the main window.
menu_up() { xdotool search --onlyvisible --classname '^vellaro$' | grep -qvx "$program_window"; }

# clear <control>: the focus in it, its text gone.
clear() {
    click_on "$1"
    xdotool key --clearmodifiers ctrl+a Delete
}

# text_of <control>: its whole text, copied through the clipboard (the program then holds it).
# shellcheck disable=SC2046
text_of() { control_text $(spot_of "$1"); }

# late: the owner answers after a second; mark holds the answers so far.
late() {
    owner_start --answer-after 1000 XY
    mark=$(answers_so_far)
}

# unknown_offers: how many questions what an owner offers the program has given up.
unknown_offers() { grep -c 'what it offers is unknown' "$scratch/vellaro.log" || true; }
# answers_so_far: how many texts the program has had from owners. await_answer <count>: waits
# until it has had more than that, a late one included.
answers_so_far() { grep -c 'the owner answered' "$scratch/vellaro.log" || true; }
await_answer() {
    local before=$1
    x_session_poll 10 eval '(($(answers_so_far) > before))' || fail "no answer from the owner came to the program within 10s"
}

# expect_text <control> <expected> <what>
expect_text() {
    local got
    got=$(text_of "$1") || fail "$3: could not copy the text of $1"
    [[ $got == "$2" ]] || fail "$3: $1 holds '${got:0:80}' (${#got} characters), expected '${2:0:80}' (${#2} characters)"
    log "$3: $1 holds what it should"
}

# --- an ordinary owner ------------------------------------------------------------------------
part_ordinary() {
    # 20,000 lines of Cyrillic, digits and Latin letters, 10^6 characters and more bytes than
    # xclip puts into one piece.
    LC_ALL=C.UTF-8 awk 'BEGIN {
        for (i = 1; i <= 20000; i++)
            printf "%s%05d Велларо абвгдежзий 0123456789 klmnopqrstuvw", (i > 1 ? "\n" : ""), i
        printf "!"
    }' >"$scratch/large"
    [[ $(LC_ALL=C.UTF-8 wc -m <"$scratch/large") == 1000000 ]] || fail "the large text is not 10^6 characters"
    for control in Edit1 Memo1; do
        xclip -selection clipboard -in "$scratch/large"
        clear "$control"
        mark=$(answers_so_far)
        xdotool key --clearmodifiers ctrl+v
        answers "$control, Ctrl+V of 10^6 characters"
        await_answer "$mark"
        text_of "$control" >"$scratch/got" || fail "$control: could not copy its text"
        cmp -s "$scratch/got" "$scratch/large" ||
            fail "$control: 10^6 characters pasted, $(LC_ALL=C.UTF-8 wc -m <"$scratch/got") came back, or others"
        log "$control: 10^6 characters pasted and copied back unchanged"
    done
    pieces=$(grep -c 'incremental transfer done' "$scratch/vellaro.log" || true)
    ((pieces >= 2)) || fail "the large pastes did not come in INCR pieces ($pieces of 2)"

    # Small texts by each way in, into the control it was not yet tried on.
    printf 'ab€1' | xclip -selection clipboard -in
    clear Edit2
    mark=$(answers_so_far)
    xdotool key --clearmodifiers shift+Insert
    await_answer "$mark"
    expect_text Edit2 'ab€1' "Shift+Insert from xclip"
    printf '2,5' | xclip -selection clipboard -in
    clear Memo1
    mark=$(answers_so_far)
    xdotool key --clearmodifiers shift+Insert
    await_answer "$mark"
    expect_text Memo1 '2,5' "Shift+Insert from xclip"
    for control in Edit1 Memo1; do
        clear "$control"
        printf 'при' | xclip -selection primary -in
        mark=$(answers_so_far)
        click_on "$control" 2
        await_answer "$mark"
        expect_text "$control" 'при' "middle click from xclip"
    done

    # The edit menu's first entry that applies, by keyboard: "Paste" in an empty control.
    for control in Edit2 Memo1; do
        printf 'Q' | xclip -selection clipboard -in
        clear "$control"
        click_on "$control" 3
        x_session_poll "$answer_bound" menu_up || fail "$control: no context menu within ${answer_bound}s"
        mark=$(answers_so_far)
        xdotool key --clearmodifiers Down Return
        await_answer "$mark"
        expect_text "$control" Q "Paste from the context menu"
    done
}

# --- an owner that never answers ------------------------------------------------------------
part_silent() {
    # Selecting all in the log hands PRIMARY to the program: the owner comes after.
    for control in Edit1 Edit2 Memo1; do
        clear "$control"
        xdotool type --delay 20 'ab'
    done
    owner_start
    for control in Edit1 Edit2 Memo1; do
        click_on "$control"
        for key in ctrl+v shift+Insert; do
            xdotool key --clearmodifiers "$key"
            answers "$control, $key"
        done
        click_on "$control" 2
        answers "$control, middle click"
        xdotool type --delay 20 'cd'
        answers "$control, typing after the pastes"
    done
    click_on Edit1
    xdotool key --clearmodifiers ctrl+v ctrl+v ctrl+v ctrl+v ctrl+v
    answers "Edit1, five pastes in a row"
    # The menus below ask the owner what it offers, for the next time.
    offers_before=$(unknown_offers)
    # Each paste holds the input after it up to the owner's time: Edit1 has eight in a row, and a
    # right click there opens its menu once the last of them is given up.
    click_on Edit1 3
    x_session_poll $((owner_timeout * 8 + 10)) menu_up ||
        fail "Edit1: no context menu within $((owner_timeout * 8 + 10))s, behind eight pastes of ${owner_timeout}s each"
    xdotool key --clearmodifiers Escape
    x_session_poll "$answer_bound" eval '! menu_up' || fail "Edit1: the context menu stays up after Escape"
    answers "after the pastes that waited in turn"
    for control in Edit1 Edit2 Memo1; do
        click_on "$control" 3
        answers "$control, context menu"
        x_session_poll "$answer_bound" menu_up || fail "$control: no context menu within ${answer_bound}s"
        xdotool key --clearmodifiers Escape
        x_session_poll "$answer_bound" eval '! menu_up' || fail "$control: the context menu stays up after Escape"
        answers "$control, context menu closed"
    done
    x_session_poll $((owner_timeout + 10)) eval '(($(unknown_offers) > offers_before))' ||
        fail "the question what the owner offers, asked by the menus, was not given up"
    answers "after the owner's time is up"
    # An owner that did not say what it offers has no "Paste": the first entry that applies
    # in a control with text and no selection is "Select All", and typing replaces it all.
    for control in Edit2 Memo1; do
        click_on "$control" 3
        x_session_poll "$answer_bound" menu_up || fail "$control: no context menu within ${answer_bound}s"
        xdotool key --clearmodifiers Down Return
        xdotool type --delay 20 'abcd'
    done
    # Every paste given up: the text typed around them, nothing else. Where the middle click
    # put the caret in the log the 'cd' went.
    expect_text Edit1 abcd "given up"
    owner_start
    expect_text Edit2 abcd "given up"
    owner_start
    expect_text Memo1 abcd "given up"
}

# --- an owner that answers after a second -----------------------------------------------------
part_late() {
    late
    clear Edit1
    xdotool type --delay 20 12
    xdotool key --clearmodifiers ctrl+v
    xdotool type --delay 20 34
    answers "Edit1, typing while a late paste waits"
    await_answer "$mark"
    expect_text Edit1 12XY34 "late paste, typed after"
    late
    clear Edit2
    xdotool type --delay 20 abc
    xdotool key --clearmodifiers ctrl+a ctrl+v
    await_answer "$mark"
    expect_text Edit2 XY "late paste over the selection"
    late
    clear Edit2
    xdotool type --delay 20 abc
    xdotool key --clearmodifiers ctrl+a ctrl+v
    xdotool type --delay 20 z
    await_answer "$mark"
    expect_text Edit2 XYz "selection typed over while the late paste waits: typed after it"
    late
    clear Memo1
    xdotool type --delay 20 ab
    xdotool key --clearmodifiers ctrl+v
    xdotool type --delay 20 cd
    await_answer "$mark"
    expect_text Memo1 abXYcd "late paste, typed after"
    # Edits in front of a waiting paste move the place it lands on.
    late
    clear Edit1
    xdotool type --delay 20 12
    xdotool key --clearmodifiers ctrl+v Home
    xdotool type --delay 20 0
    await_answer "$mark"
    expect_text Edit1 012XY "late paste, typed before it"
    late
    clear Edit2
    xdotool type --delay 20 abc
    xdotool key --clearmodifiers ctrl+v Home Delete
    await_answer "$mark"
    expect_text Edit2 bcXY "late paste, a character deleted before it"
    late
    clear Memo1
    xdotool type --delay 20 ab
    xdotool key --clearmodifiers ctrl+v ctrl+Home
    xdotool type --delay 20 0
    await_answer "$mark"
    expect_text Memo1 0abXY "late paste, typed before it"
    late
    clear Memo1
    xdotool type --delay 20 abc
    xdotool key --clearmodifiers ctrl+v ctrl+Home Delete
    await_answer "$mark"
    expect_text Memo1 bcXY "late paste, a character deleted before it"
}

# --- answers that come too late, and a SIGTERM ---------------------------------------------
part_too_late() {
    # An answer after the program's time for the owner is up comes too late to paste.
    owner_start --answer-after $((owner_timeout * 1000 + 1500)) XY
    for control in Edit1 Memo1; do
        clear "$control"
        xdotool type --delay 20 ab
        xdotool key --clearmodifiers ctrl+v
    done
    # The question for the text (one for both pastes: the second joins the first) is answered,
    # late: the program has given it up and takes the answer nowhere.
    x_session_poll $((owner_timeout + 10)) grep -q "answered text" "$scratch/owner.log" ||
        fail "the slow owner did not answer"
    expect_text Edit1 ab "an answer after the owner's time was up"
    expect_text Memo1 ab "an answer after the owner's time was up"
    clear Edit1
    xdotool type --delay 20 12
    late
    click_on Edit1 2
    xdotool type --delay 20 34
    await_answer "$mark"
    expect_text Edit1 12XY34 "late middle click, typed after"

    # A late answer to a question given up, while a newer one waits.
    # The owner tells what it offers a second after the program has given that question up; a
    # paste asked for in that second gets its text in time. The late list of types must find no
    # one to take it: the paste is the text, not the list.
    offers_before=$(unknown_offers)
    owner_start --answer-after 1500 XY --targets-after $((owner_timeout * 1000 + 1000))
    clear Edit1
    xdotool type --delay 20 ab
    x_session_poll $((owner_timeout + 5)) eval '(($(unknown_offers) > offers_before))' ||
        fail "the question what the owner offers was not given up"
    mark=$(answers_so_far)
    xdotool key --clearmodifiers ctrl+v
    x_session_poll 5 grep -q "answered TARGETS" "$scratch/owner.log" || fail "the owner did not tell what it offers"
    await_answer "$mark"
    expect_text Edit1 abXY "a paste while a late answer to a question given up comes"

    # A SIGTERM while a paste waits.
    owner_start
    click_on Edit2
    xdotool key --clearmodifiers ctrl+v
    answers "Edit2, Ctrl+V before SIGTERM"
    kill -TERM "$pid"
    start=$(date +%s%N)
    for ((tries = exit_bound * 10; tries > 0; tries--)); do
        alive "$pid" || break
        sleep 0.1
    done
    alive "$pid" && fail "the program is still running ${exit_bound}s after SIGTERM with a paste waiting"
    status=0
    wait "$pid" || status=$?
    x_session_program_pid=
    ((status == 0)) || fail "exit code $status after SIGTERM with a paste waiting"
    log "SIGTERM with a paste waiting: exit code 0 after $((($(date +%s%N) - start) / 1000000)) ms or less"
}

# Most of the parts' time goes to the owners' delays and to the program's time for a silent
# owner: they run side by side.
parts=(ordinary silent late too_late)
part=${4:-}
if [[ -z $part ]]; then
    side_by_side part bash "$0" "$program" "$owner_tool" "$ping_tool" -- "${parts[@]}"
    log "passed: ${parts[*]}"
    exit 0
fi
e2e_name+=" ($part)"
e2e_failure_shot=$workdir/e2e_hung_clipboard_failure-$part.png

need_tools Xvfb openbox xdotool xclip
x_session_start "$scratch" openbox || fail "no X session"
x_session_launch "$scratch/vellaro.log" env QT_LOGGING_RULES=vellaro.clipboard.debug=true "$program"
pid=$x_session_program_pid
program_window_find || fail "no window to paste into"
answers "at start"

part_$part
log "passed"
