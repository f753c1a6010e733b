#!/usr/bin/env bash
# The Wine prefix the tests and the demo run in.
#   wine-prefix.sh create <prefix>   make it if missing (64-bit, WOW64, null display
#                                    driver) and boot it
#   wine-prefix.sh start <prefix>    boot its services and keep its wineserver warm; both
#                                    bring its font settings up to date (fonts_applied)
#   wine-prefix.sh stop <prefix>     end its wineserver and everything running in it
#   wine-prefix.sh display <prefix> null|x11   choose the display driver
set -euo pipefail

cmd=${1:?usage: wine-prefix.sh create|start|stop|display <prefix> [driver]}
export WINEPREFIX=$(realpath -m "${2:?prefix folder missing}")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

reg_add() { wine reg add "$@" /f >/dev/null 2>&1; }

# Wine's own symbol font draws the caption buttons of unmanaged windows.
add_fonts() {
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$fonts/marlett.ttf" ]; then
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi
}

# The fonts of every language the suite ships. Wine finds the system's fonts through
# fontconfig; a face name the programs ask for is mapped by a replacement, and a
# character the chosen font lacks is drawn from the fonts linked to it (SystemLink).
# Wine shapes Arabic and orders right-to-left text only in the chosen font itself, not
# in a linked one: the dialog font ("MS Shell Dlg", also the caption and message font)
# is DejaVu Sans Condensed (fonts-dejavu-extra: Latin, Cyrillic with the Kazakh
# letters, Arabic), linked to WenQuanYi Micro Hei (fonts-wqy-microhei: simplified and
# traditional Chinese, Japanese kana, Hangul), which also stands for SimSun. Wine names
# the bold face apart, so it is linked too. Applied to a prefix once per version of this
# list, also to prefixes made before the list changed.
fonts_applied=3
apply_font_settings() {
    local marker="$WINEPREFIX/.z7-fonts"
    [ "$(cat "$marker" 2>/dev/null)" = "$fonts_applied" ] && return 0
    local replacements='HKCU\Software\Wine\Fonts\Replacements'
    local links='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
    local face
    for face in SimSun NSimSun; do
        reg_add "$replacements" /v "$face" /t REG_SZ /d 'WenQuanYi Micro Hei'
    done
    reg_add "$replacements" /v 'MS Shell Dlg' /t REG_SZ /d 'DejaVu Sans Condensed'
    for face in 'DejaVu Sans Condensed' 'DejaVu Sans Condensed Bold'; do
        reg_add "$links" /reg:64 /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
    done
    reg_add "$links" /reg:64 /v 'WenQuanYi Micro Hei' /t REG_MULTI_SZ \
        /d 'DejaVuSansCondensed.ttf,DejaVu Sans Condensed'
    echo "$fonts_applied" >"$marker"
}

boot() {
    add_fonts
    # A persistent server keeps test start-up warm; it may already be running.
    wineserver -p >/dev/null 2>&1 </dev/null || true
    # Services started by wineboot inherit our output: keep it away from callers' pipes.
    wineboot >/dev/null 2>&1 </dev/null
    apply_font_settings
}

case "$cmd" in
create)
    if [ ! -f "$WINEPREFIX/.z7-ready" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$(dirname "$WINEPREFIX")"
        wineboot -i >/dev/null 2>&1 </dev/null
        reg_add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null
        reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
        wineserver -w
        touch "$WINEPREFIX/.z7-ready"
    fi
    boot
    ;;
start)
    boot
    ;;
stop)
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    ;;
display)
    driver=${3:?driver null or x11}
    [ "$driver" = x11 ] && driver=x11
    reg_add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d "$driver"
    ;;
*)
    echo "wine-prefix.sh: unknown command $cmd" >&2
    exit 2
    ;;
esac
