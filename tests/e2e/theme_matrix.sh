#!/usr/bin/env bash
# The window's colours under the desktop themes people run, on a real X server (Xvfb and
# openbox). For each row of the table the real program starts with that desktop's settings;
# a screenshot of the client area must show the turquoise fill, light faces on the log, the
# fields and the buttons, blue operation captions (also on a pressed button), crimson labels
# and a black Yandex caption.
#
#   theme_matrix.sh <path to vellaro> [look.py]
#
# Screenshots are kept in the working directory as theme-<row>.png (and theme-<row>-pressed.png).
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "${BASH_SOURCE[0]}")
look=${2:-$here/look.py}
source "$here/e2e_common.sh"

# A dark colour scheme as KDE's own settings carry it; Qt's built-in KDE theme reads it.
kde_config=$scratch/kde-config
mkdir -p "$kde_config"
cat >"$kde_config/kdeglobals" <<'KDE'
[General]
ColorScheme=VellaroCheckDark

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=27,30,32
ForegroundNormal=252,252,252

[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=255,255,255
KDE

gtk3_plugin=$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null | head -n 1)

# name | platform theme Qt must create | environment of the program (@kde: the directory
# with kdeglobals)
rows=(
    "none|generic|QT_QPA_PLATFORMTHEME="
    "gtk-light|gtk3|XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita"
    "gtk-dark|gtk3|XDG_CURRENT_DESKTOP=GNOME QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark"
    "kde-dark|kde|XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME=@kde"
    "kde-dark-windows-style|kde|XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 XDG_CONFIG_HOME=@kde QT_STYLE_OVERRIDE=windows"
)

need_tools Xvfb openbox xdotool import convert /usr/bin/python3
[[ -n $gtk3_plugin ]] || fail "Qt's GTK platform theme is not installed (qt6-gtk-platformtheme)"

x_session_start "$scratch" openbox || fail "no X session"
log "display $DISPLAY"

for row in "${rows[@]}"; do
    IFS='|' read -r name theme settings <<<"$row"
    read -r -a environment <<<"$settings"
    environment=("${environment[@]/@kde/$kde_config}")
    row_log=$scratch/$name.log
    echo "--- $name: ${environment[*]}"

    if ! program_window_start "$row_log" QT_LOGGING_RULES=qt.qpa.theme=true "${environment[@]}"; then
        tail -n 20 "$row_log" >&2
        failed+=("$name: no window")
        program_window_drop
        continue
    fi
    # A row proves nothing unless Qt really runs with the desktop's theme.
    grep -q "Successfully created platform theme \"$theme\"" "$row_log" ||
        failed+=("$name: Qt did not create the platform theme '$theme'")

    program_window_shot "$workdir/theme-$name.png"
    /usr/bin/python3 "$look" colours "$workdir/theme-$name.png" "$name" || failed+=("$name: colours")

    # Held down on +, released off the button: pressed state, and no click. (The move and the
    # button go to the server in one stream, in order; --sync would wait 15 s for a pointer
    # already at the spot.)
    xdotool mousemove --window "$program_window" "${button1_spot[@]}" mousedown 1
    pressed=0
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.2
        program_window_shot "$workdir/theme-$name-pressed.png"
        /usr/bin/python3 "$look" pressed "$workdir/theme-$name-pressed.png" "$name" \
            "$workdir/theme-$name.png" 2>"$scratch/pressed.err" &&
            { pressed=1; break; }
    done
    cat "$scratch/pressed.err" >&2
    ((pressed)) || failed+=("$name: pressed")
    xdotool mousemove --window "$program_window" 240 150 mouseup 1

    program_window_close || failed+=("$name: the program did not end with exit code 0")
done

fail_if_any
log "passed, ${#rows[@]} themes"
