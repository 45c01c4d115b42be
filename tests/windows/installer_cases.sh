# The installer's own cases, for e2e_installer.sh (sourced; it sets prefix, programs, shortcut,
# desktop_shortcut, uninstall_key, setup, later_setup, staged, the wine helpers and start_program).
# They start from a silent install of $setup with the program closed, and end there again.
#
# A case that must change nothing compares install_state before and after: every file under
# C:\Program Files\Vellaro with its checksum, both shortcuts and the uninstall entry.

readonly exit_running=3 exit_incomplete=2 exit_newer_installed=4 exit_cancelled=1
version=$(sed -n 's/.*vellaro-\([0-9.]*\)-win64-setup\.exe$/\1/p' <<<"$setup")
later=$(sed -n 's/.*vellaro-\([0-9.]*\)-win64-setup\.exe$/\1/p' <<<"$later_setup")
background_pids=()

install_state() {
    if [[ -d $programs ]]; then
        (cd "$programs" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
    fi
    [[ -e $shortcut ]] && echo "Start-menu shortcut"
    [[ -e $desktop_shortcut ]] && echo "desktop shortcut"
    wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | LC_ALL=C sort || true
}

# unchanged <before> <what>: fails if the install is not as it was before what happened.
unchanged() {
    local after
    after=$(install_state)
    [[ $after == "$1" ]] || fail "$2 changed the install: $(diff <(echo "$1") <(echo "$after") | tr '\n' ' ')"
}

installed_as_staged() {
    local expected installed
    expected=$(cd "$staged" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    installed=$(cd "$programs" && find . -type f | sed 's|^\./||' | grep -v '^uninstall\.exe$' | LC_ALL=C sort)
    [[ $installed == "$expected" ]] || fail "$1: installed files differ from the staged ones: $(diff <(echo "$expected") <(echo "$installed") | tr '\n' ' ')"
    while read -r f; do
        cmp -s "$staged/$f" "$programs/$f" || fail "$1: installed $f differs from the staged one"
    done <<<"$expected"
    [[ -f $programs/uninstall.exe && -f $shortcut ]] || fail "$1: no uninstall.exe or no Start-menu shortcut"
}

version_is() { [[ $(registered_value DisplayVersion) == "$1" ]]; }
registered_value() { wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v v="$1" '$1 == v { print $3 }'; }

# expect_status <code> <what> <command>...: runs the command, which must end with that code.
expect_status() {
    local code=$1 what=$2 status=0
    shift 2
    "$@" >>"$scratch/installer.log" 2>&1 || status=$?
    ((status == code)) || fail "$what: exit code $status, expected $code"
    log "$what: exit code $status"
}

# The uninstaller copies itself away and returns at once, unless _?= names its folder; that has
# to come last and unquoted, which only a batch file gives under Wine.
uninstall_bat() {
    printf '@"C:\\Program Files\\Vellaro\\uninstall.exe" %s_?=C:\\Program Files\\Vellaro\r\n@exit /b %%errorlevel%%\r\n' \
        "${1:+$1 }" >"$prefix/drive_c/uninstall-here.bat"
}
uninstall_here() {
    uninstall_bat "$@"
    wine cmd /c 'C:\uninstall-here.bat'
}

# launch <variable> <locale> <program> [arguments]: starts it in the background, its pid in
# the variable; the locale (LC_ALL) is what Wine takes the display language from.
launch() {
    local -n launched=$1
    LC_ALL=$2 "$wine_run" "$prefix" "${@:3}" >>"$scratch/installer.log" 2>&1 &
    launched=$!
    background_pids+=("$launched")
}

# window <title>: the id of the visible window of exactly that title, waited for. The title is
# read as UTF-8 (_NET_WM_NAME): Wine writes WM_NAME in ASCII when the locale it is given is not
# installed, as ru_RU.UTF-8 need not be.
window() {
    local id tries=$((wine_timeout * 4))
    while ((tries-- > 0)); do
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [[ $(window_title "$id") == "$1" ]]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.25
    done
    fail "no window titled '$1'"
}
window_title() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

# keys <window> <key>...: activates it and types the keys.
keys() {
    local id=$1
    shift
    sleep 0.5 # the dialog takes its keys once it has drawn its controls
    xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers "$@"
}

shot() {
    if [[ -n ${VELLARO_SCREENSHOTS:-} ]]; then
        sleep 0.5
        import -window root "$VELLARO_SCREENSHOTS/installer-$1.png"
    fi
}

# ended_with <pid> <code> <what>
ended_with() {
    local status=0
    timeout "$wine_timeout" tail --pid="$1" -f /dev/null || fail "$3: still running"
    wait "$1" || status=$?
    ((status == $2)) || fail "$3: exit code $status, expected $2"
    log "$3: exit code $status"
}

# hold <variable> <file in the install> none|read-write: another program holds the file open.
hold() {
    local -n held_by=$1
    : >"$scratch/hold.log"
    "$wine_run" "$prefix" "$hold_file" "C:\\Program Files\\Vellaro\\$2" "$3" >"$scratch/hold.log" 2>&1 &
    held_by=$!
    background_pids+=("$held_by")
    poll 60 grep -q held "$scratch/hold.log" || fail "hold_file.exe does not hold $2"
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

stop_background() {
    local pid
    for pid in "${background_pids[@]}"; do
        stop "$pid"
    done
}

# The program runs: nothing is touched, silently or after Cancel, and Retry goes on once it is
# closed.
running_copy_cases() {
    local before pid box
    log "a copy of the zip runs: the installer sees it by its mutex alone"
    before=$(install_state)
    cp -r "$staged" "$prefix/drive_c/Vellaro-zip"
    start_program 'C:\Vellaro-zip\vellaro.exe'
    expect_status $exit_running "silent install while the copy runs" wine "$setup" /S
    unchanged "$before" "the silent install"
    program_window_close || fail "exit code $? after Alt+F4"
    rm -r "$prefix/drive_c/Vellaro-zip"

    log "Vellaro runs: install, upgrade and uninstall"
    start_program
    expect_status $exit_running "silent install while it runs" wine "$setup" /S
    unchanged "$before" "the silent install"
    expect_status $exit_running "silent upgrade to $later while it runs" wine "$later_setup" /S
    unchanged "$before" "the silent upgrade"
    expect_status $exit_running "silent uninstall while it runs" uninstall_here /S
    unchanged "$before" "the silent uninstall"

    launch pid C.UTF-8 "$setup"
    box=$(window 'Vellaro Setup')
    shot en-running
    keys "$box" Escape
    ended_with "$pid" $exit_running "install while it runs, Cancel"
    unchanged "$before" "Cancel"

    uninstall_bat
    launch pid C.UTF-8 cmd /c 'C:\uninstall-here.bat'
    box=$(window 'Vellaro Uninstall')
    keys "$box" Escape
    ended_with "$pid" $exit_running "uninstall while it runs, Cancel"
    unchanged "$before" "Cancel"

    # In Russian, as Windows' display language is: the box, then the pages, once it is closed.
    launch pid ru_RU.UTF-8 "$later_setup"
    box=$(window 'Установка Vellaro')
    shot ru-running
    program_window_close || fail "exit code $? after Alt+F4"
    keys "$box" Return
    russian_pages "$pid"
    ended_with "$pid" 0 "upgrade to $later after Retry"
    installed_as_staged "the upgrade"
    [[ $(registered_value DisplayVersion) == "$later" ]] || fail "the upgrade registers $(registered_value DisplayVersion)"
    [[ $(registered_value InstallerLanguage) == 1049 ]] || fail "the Russian install registers language $(registered_value InstallerLanguage)"
    [[ -f $desktop_shortcut ]] || fail "no desktop shortcut, though it was chosen"
}

# The upgrade's pages in Russian, the desktop shortcut ticked on the components page.
russian_pages() {
    local wizard
    wizard=$(window 'Установка Vellaro ')
    shot ru-licence
    keys "$wizard" Return
    shot ru-components
    keys "$wizard" Down space
    shot ru-components-desktop
    keys "$wizard" Return
    shot ru-directory
    keys "$wizard" Return
    poll "$wine_timeout" test -f "$desktop_shortcut" || fail "the upgrade does not finish"
    shot ru-done
    keys "$wizard" Return
}

# A newer version is installed: silently refused, asked first, allowed by /ALLOWDOWNGRADE.
downgrade_cases() {
    local before pid box wizard
    log "downgrade from $later to $version"
    before=$(install_state)
    expect_status $exit_newer_installed "silent downgrade" wine "$setup" /S
    unchanged "$before" "the silent downgrade"
    launch pid C.UTF-8 "$setup"
    box=$(window 'Vellaro Setup')
    shot en-downgrade
    keys "$box" n
    ended_with "$pid" $exit_newer_installed "downgrade, No"
    unchanged "$before" "No"
    expect_status 0 "silent downgrade with /ALLOWDOWNGRADE" wine "$setup" /S /ALLOWDOWNGRADE
    installed_as_staged "the downgrade"
    [[ $(registered_value DisplayVersion) == "$version" ]] || fail "the downgrade registers $(registered_value DisplayVersion)"
    [[ -f $desktop_shortcut ]] || fail "the downgrade dropped the desktop shortcut chosen before"

    # Yes, in English (Windows' display language), through the pages; the desktop shortcut
    # chosen before is ticked already.
    expect_status 0 "silent upgrade to $later" wine "$later_setup" /S
    launch pid C.UTF-8 "$setup"
    box=$(window 'Vellaro Setup')
    keys "$box" y
    wizard=$(window 'Vellaro Setup ')
    shot en-licence
    keys "$wizard" Return
    shot en-components
    keys "$wizard" Return
    shot en-directory
    keys "$wizard" Return
    poll "$wine_timeout" version_is "$version" || fail "the downgrade does not finish"
    shot en-done
    keys "$wizard" Return
    ended_with "$pid" 0 "downgrade, Yes"
    [[ -f $desktop_shortcut ]] || fail "the downgrade dropped the desktop shortcut chosen before"
    installed_as_staged "the downgrade"
    [[ $(registered_value InstallerLanguage) == 1033 ]] || fail "the English install registers language $(registered_value InstallerLanguage)"
}

# Neither English nor Russian: the language page, on which Russian is chosen.
language_page_case() {
    local before pid page
    log "German display language: the language page"
    before=$(install_state)
    launch pid de_DE.UTF-8 "$setup"
    page=$(window 'Installer Language')
    keys "$page" Down
    shot language
    keys "$page" Return
    keys "$(window 'Установка Vellaro ')" Escape
    ended_with "$pid" $exit_cancelled "the Russian installer, cancelled"
    unchanged "$before" "the cancelled installer"
}

# Files held open by another program: one that denies all access (a copy of the program without
# the mutex) stops everything; one that lets others write but not delete makes the uninstaller
# stop and say so, with its entry, its shortcuts and itself left to try again.
held_file_cases() {
    local before holder
    log "a file held by another program"
    before=$(install_state)
    hold holder vellaro.exe none
    expect_status $exit_running "silent install, vellaro.exe held" wine "$setup" /S
    unchanged "$before" "the silent install"
    expect_status $exit_running "silent uninstall, vellaro.exe held" uninstall_here /S
    unchanged "$before" "the silent uninstall"
    stop "$holder"

    hold holder LICENSE.txt read-write
    expect_status $exit_incomplete "silent uninstall, LICENSE.txt not to be deleted" uninstall_here /S
    [[ -f $programs/LICENSE.txt && -f $programs/uninstall.exe && -f $shortcut && -f $desktop_shortcut ]] ||
        fail "the incomplete uninstall removed what it needs to be run again: $(install_state | tr '\n' ' ')"
    registry_has_key "$uninstall_key" || fail "the incomplete uninstall removed its entry"
    stop "$holder"
    expect_status 0 "silent install over it" wine "$setup" /S
    installed_as_staged "the install over the incomplete uninstall"
}

installer_cases() {
    local hold_source
    hold_source=$(dirname "${BASH_SOURCE[0]}")/hold_file.c
    hold_file=$scratch/hold_file.exe
    x86_64-w64-mingw32-gcc -O2 -Wall -Werror -o "$hold_file" "$hold_source" || fail "hold_file.c does not build"
    [[ -n $version && -n $later ]] || fail "no versions in the names $setup, $later_setup"
    [[ ! -e $desktop_shortcut ]] || fail "a desktop shortcut, though none was chosen"
    running_copy_cases
    downgrade_cases
    language_page_case
    held_file_cases
}
