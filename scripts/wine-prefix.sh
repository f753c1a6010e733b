#!/usr/bin/env bash
# The Wine prefix the tests and the demo run in.
#   wine-prefix.sh create <prefix>   make it if missing (64-bit, WOW64, null display
#                                    driver, Chinese font replacement) and boot it
#   wine-prefix.sh start <prefix>    boot its services and keep its wineserver warm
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

boot() {
    add_fonts
    # A persistent server keeps test start-up warm; it may already be running.
    wineserver -p >/dev/null 2>&1 </dev/null || true
    # Services started by wineboot inherit our output: keep it away from callers' pipes.
    wineboot >/dev/null 2>&1 </dev/null
}

case "$cmd" in
create)
    if [ ! -f "$WINEPREFIX/.z7-ready" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$(dirname "$WINEPREFIX")"
        wineboot -i >/dev/null 2>&1 </dev/null
        reg_add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null
        reg_add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
        reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v SimSun /t REG_SZ /d 'WenQuanYi Micro Hei'
        reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v NSimSun /t REG_SZ /d 'WenQuanYi Micro Hei'
        reg_add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Shell Dlg' /t REG_SZ /d 'WenQuanYi Micro Hei'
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
