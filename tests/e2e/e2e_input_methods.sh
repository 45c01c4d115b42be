#!/usr/bin/env bash
# The operand fields under the input methods Debian ships, under Xvfb and openbox with a
# session bus of its own and real X key presses (xdotool); fields are read back over AT-SPI.
# For each method: in the real program, Tab into a filled field, leaving the window and
# coming back never change the text, and a commit lands where it was typed; in edit_pair,
# a line edit and a field side by side, the same keys end with the same text, caret and
# selection in both; and so do Qt's plain text edit and the log side by side (edit_pair log).
#
#   ibus, Hangul engine      Shift+Space to Hangul, g k s composes 한; a click, a double
#                            click or Tab while composing commits the syllable where it
#                            was typed, in a field and in the log
#   ibus, libpinyin engine   n i Space commits 你; in the log, z h o n g and a click
#   fcitx5, Hangul           the same syllable through fcitx5's own Qt module
#   compose (Qt's own)       a dead acute and e give é, from the session's XCompose
#
#   e2e_input_methods.sh <path to vellaro> <path to edit_pair>
set -euo pipefail

program=$(realpath "$1")
pair=$(realpath "$2")
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_common.sh"
e2e_logs=(xvfb openbox dbus ibus fcitx5 vellaro)
e2e_failure_shot=$workdir/e2e_input_methods-failure.png

need_tools Xvfb openbox xdotool xclip xmessage dbus-daemon ibus-daemon ibus fcitx5 fcitx5-remote /usr/bin/python3
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed (python3-pyatspi)"
for plugin in ibus compose fcitx5; do
    [[ -n $(find /usr/lib/*/qt6/plugins/platforminputcontexts -name "lib${plugin}platforminputcontextplugin.so" 2>/dev/null) ]] ||
        fail "Qt's $plugin input context is not installed"
done

# read_text <which>: "text|caret|start-end" of the program's Edit1 or Edit2 (p1, p2), or of
# edit_pair's line edit or field (L, F), as a screen reader reads it.
read_text() {
    case $1 in
        p1 | p2) /usr/bin/python3 "$here/atspi_fields.py" Vellaro 'Велларо' "${1#p}" ;;
        L) /usr/bin/python3 "$here/atspi_fields.py" edit_pair 'edit pair' 0 ;;
        F) /usr/bin/python3 "$here/atspi_fields.py" edit_pair 'edit pair' 1 ;;
    esac
}

# expect <which> <text|caret|start-end> <after what>: waits for the field to read so; one
# that does not is added to failed, and the test goes on.
expect() {
    local which=$1 want=$2 what=$3 got tries
    for ((tries = 50; tries > 0; tries--)); do
        got=$(read_text "$which" 2>/dev/null) || true
        [[ $got == "$want" ]] && return 0
        sleep 0.2
    done
    failed+=("$method: after $what, $which reads '$got', expected '$want'")
    log "${failed[-1]}"
}

# settled <which>: what the field reads once two readings half a second apart agree.
settled() {
    local last now tries
    last=$(read_text "$1" 2>/dev/null) || true
    for ((tries = 20; tries > 0; tries--)); do
        sleep 0.5
        now=$(read_text "$1" 2>/dev/null) || true
        [[ $now == "$last" ]] && break
        last=$now
    done
    printf '%s' "$now"
}

keys() { xdotool key --clearmodifiers --delay 120 "$@"; }

# use_engine <name>: ibus's global engine; the call may report a timeout while a slow
# engine (libpinyin) loads its tables, and the engine is in use all the same.
engine_taken() {
    ibus engine "$1" >/dev/null 2>&1 || true
    [[ $(ibus engine 2>/dev/null) == "$1" ]]
}
use_engine() {
    x_session_poll 30 engine_taken "$1" || fail "ibus did not take the $1 engine"
    log "ibus engine $1"
}

start_program() {
    x_session_launch "$scratch/vellaro.log" env QT_IM_MODULE="$1" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program"
    program_window_find || fail "$method: no window"
    x_session_poll 20 read_text p1 || fail "$method: the fields are not on the accessibility bus"
}

stop_program() {
    program_window_close || fail "$method: the program did not end with 0"
}

# Away to another window and back: the field that had the focus has it again, text unchanged.
leave_and_return() {
    xmessage -name other 'another window' >/dev/null 2>&1 &
    local other_pid=$!
    local other
    other=$(timeout 20 xdotool search --sync --onlyvisible --classname '^other$' | head -n 1) || true
    [[ -n $other ]] && timeout 20 xdotool windowactivate --sync "$other" >/dev/null 2>&1 || true
    sleep 0.5
    timeout 20 xdotool windowactivate --sync "$program_window" >/dev/null 2>&1 || true
    kill "$other_pid" 2>/dev/null || true
    wait "$other_pid" 2>/dev/null || true
}

# What every method must leave alone: "12,5" typed into Edit1, Tab to Edit2 and Shift+Tab
# back select it whole; the window left and activated again keeps it so.
focus_keeps_text() {
    click_at "${edit1_spot[@]}"
    keys ctrl+a BackSpace 1 2 comma 5
    expect p1 '12,5|4|-1--1' "typing 12,5"
    keys Tab shift+Tab
    expect p1 '12,5|4|0-4' "Tab away and Shift+Tab back"
    keys Tab
    expect p1 '12,5|4|-1--1' "Tab away"
    keys shift+Tab
    leave_and_return
    expect p1 '12,5|4|0-4' "leaving the window and coming back"
}


# same_in_pair <what> <script function> [log]: plays the script in the line edit, then in the
# field; the field must end as the line edit did. With "log", in the plain text edit, then
# in the log.
same_in_pair() {
    local what=$1 script=$2 i want
    x_session_launch "$scratch/vellaro.log" env QT_IM_MODULE="$im_module" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$pair" ${3:-}
    x_session_poll 30 find_pair_window || fail "$method: no edit_pair window"
    timeout 20 xdotool windowactivate --sync "$pair_window" >/dev/null 2>&1 || true
    x_session_poll 20 read_text L || fail "$method: edit_pair is not on the accessibility bus"
    local x y width height
    for i in 0 1; do
        # Where to click: the widget's middle, and just inside its start, on the screen.
        read -r x y width height < <(/usr/bin/python3 "$here/atspi_fields.py" --extents edit_pair 'edit pair' "$i")
        pair_middle=($((x + width / 2)) $((y + height / 2))) pair_start=($((x + 5)) $((y + height / 2)))
        "$script"
        if ((i == 0)); then
            want=$(settled L)
            log "$method: $what: the line edit reads '$want'"
            [[ $want == \|* ]] && fail "$method: $what: the line edit took no text"
        else
            expect F "$want" "$what (as the line edit)"
        fi
    done
    ((pairs += 1))
    kill "$x_session_program_pid" 2>/dev/null || true
    wait "$x_session_program_pid" 2>/dev/null || true
    x_session_program_pid=
}

# find_pair_window: the window of the edit_pair just started (not one still closing).
find_pair_window() {
    pair_window=$(xdotool search --pid "$x_session_program_pid" --name '^edit pair$' 2>/dev/null | head -n 1) || true
    [[ -n $pair_window ]]
}

# pair_click <x> <y>: a left click on the screen (the accessibility bus gives screen positions).
# (No --sync: a pointer already at the spot never moves, and xdotool would wait 15 s for it.)
pair_click() { xdotool mousemove "$1" "$2" click 1; }

# In the log: a syllable being composed when the text is clicked, double clicked, or left
# with Tab; a syllable of Pinyin when the text is clicked.
hangul_click_in_log() {
    pair_click "${pair_middle[@]}"
    keys 1 2 space 3 shift+space g k s
    pair_click "${pair_start[@]}"
    keys g k
    pair_click "${pair_middle[@]}"
    keys shift+space
}
hangul_double_click_in_log() {
    pair_click "${pair_middle[@]}"
    keys 1 2 space 3 shift+space g k s
    xdotool mousemove "${pair_start[@]}" click --repeat 2 --delay 80 1
    keys shift+space 4
}
hangul_tab_in_log() {
    pair_click "${pair_middle[@]}"
    keys 5 shift+space g k s Tab shift+Tab shift+space
}
pinyin_click_in_log() {
    pair_click "${pair_middle[@]}"
    keys 6 z h o n g
    pair_click "${pair_start[@]}"
}
# Latin text, Tab to the other and Shift+Tab back, Hangul typed over the selection.
hangul_over_selection() {
    pair_click "${pair_middle[@]}"
    keys ctrl+a BackSpace 1 2 comma 5 Tab shift+Tab shift+space g k s Tab shift+Tab shift+space
}
# A syllable being composed when the field's start is clicked, then a digit.
hangul_click_while_composing() {
    pair_click "${pair_middle[@]}"
    keys ctrl+a BackSpace 7 shift+space g k
    pair_click "${pair_start[@]}"
    keys 1 shift+space
}
pinyin_over_selection() {
    pair_click "${pair_middle[@]}"
    keys ctrl+a BackSpace 8 9 Home n i space End
}
hangul_plain() {
    pair_click "${pair_middle[@]}"
    fcitx5-remote -s hangul
    keys ctrl+a BackSpace 5 g k s Tab shift+Tab
}
# The primary selection pasted with the middle button at the start.
middle_click() {
    pair_click "${pair_middle[@]}"
    keys ctrl+a BackSpace 1 2
    printf 34 | timeout 20 xclip -selection primary -loops 1 &
    local owner=$!
    sleep 0.3
    xdotool mousemove "${pair_start[@]}" click 2
    wait "$owner" 2>/dev/null || true
}
dead_keys() {
    pair_click "${pair_middle[@]}"
    keys ctrl+a BackSpace c a f dead_acute e Home dead_acute e
}
pairs=0

# --- ibus -------------------------------------------------------------------------------------
start_ibus() {
    ibus-daemon --panel=disable --emoji-extension=disable --replace >"$scratch/ibus.log" 2>&1 &
    x_session_pids+=($!)
    im_module=ibus
}

part_ibus_hangul() {
    method=ibus-hangul
    start_ibus
    use_engine hangul
    start_program ibus
    focus_keeps_text
    # The engine starts in Latin mode; Shift+Space turns Hangul on. The syllable replaces the
    # selection and is committed when the focus leaves.
    keys shift+space g k s Tab
    expect p1 '한|1|-1--1' "g k s in Hangul mode over the selection, then Tab"
    keys shift+Tab
    expect p1 '한|1|0-1' "Shift+Tab back into the syllable"
    keys shift+space
    stop_program
    same_in_pair "Hangul over a selection" hangul_over_selection
    same_in_pair "a click while composing" hangul_click_while_composing
}

# The same engine in the plain text edit and the log.
part_ibus_hangul_log() {
    method=ibus-hangul
    start_ibus
    use_engine hangul
    same_in_pair "a click in the log while composing" hangul_click_in_log log
    same_in_pair "a double click in the log while composing" hangul_double_click_in_log log
    same_in_pair "Tab out of the log while composing" hangul_tab_in_log log
}

part_ibus_libpinyin() {
    method=ibus-libpinyin
    start_ibus
    use_engine libpinyin
    start_program ibus
    click_at "${edit1_spot[@]}"
    keys ctrl+a n i space
    expect p1 '你|1|-1--1' "n i Space over the selection"
    keys Tab shift+Tab
    expect p1 '你|1|0-1' "Tab away and back"
    stop_program
    same_in_pair "Pinyin inside digits" pinyin_over_selection
    same_in_pair "a click in the log while composing Pinyin" pinyin_click_in_log log
}

# --- fcitx5 -----------------------------------------------------------------------------------
part_fcitx5_hangul() {
    method=fcitx5-hangul
    mkdir -p "$XDG_CONFIG_HOME/fcitx5"
    cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=hangul

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=hangul
Layout=

[GroupOrder]
0=Default
PROFILE
    fcitx5 --disable=all --enable=xcb,dbus,dbusfrontend,hangul,keyboard >"$scratch/fcitx5.log" 2>&1 &
    x_session_pids+=($!)
    x_session_poll 30 fcitx5-remote || fail "fcitx5 did not come up"
    im_module=fcitx
    start_program fcitx
    focus_keeps_text
    click_at "${edit2_spot[@]}"
    x_session_poll 10 fcitx5-remote -o || true
    fcitx5-remote -s hangul || true
    keys ctrl+a g k s Tab
    expect p2 '한|1|-1--1' "g k s with fcitx5's Hangul, then Tab"
    stop_program
    same_in_pair "Hangul after a digit" hangul_plain
}

# --- Qt's compose input context ---------------------------------------------------------------
part_compose() {
    method=compose
    printf '%s\n' 'include "%L"' '<dead_acute> <e> : "é" eacute' >"$HOME/.XCompose"
    im_module=compose
    start_program compose
    focus_keeps_text
    click_at "${edit2_spot[@]}"
    keys ctrl+a dead_acute e
    expect p2 'é|1|-1--1' "a dead acute, then e"
    stop_program
    same_in_pair "dead keys" dead_keys
    same_in_pair "a middle click" middle_click
}

# Each method in a session of its own, side by side: their time goes to the keys' delays and to
# waiting for the input methods, not to a core.
parts=(ibus_hangul ibus_hangul_log ibus_libpinyin fcitx5_hangul compose)
part=${3:-}
if [[ -z $part ]]; then
    side_by_side part bash "$0" "$program" "$pair" -- "${parts[@]}"
    log "passed: ibus Hangul and libpinyin, fcitx5 Hangul, compose"
    exit 0
fi
e2e_name+=" ($part)"
e2e_failure_shot=$workdir/e2e_input_methods-failure-$part.png

x_session_start "$scratch" openbox || fail "no X session"
log "display $DISPLAY"
start_session_bus x_session_pids
part_$part
fail_if_any
log "passed: focus and activation keep the text; $pairs scripts end in the field as in the line edit"
