#!/usr/bin/env bash
# Builds the suite, prepares a Wine prefix, installs the suite into it as the installer
# leaves it and runs it against a demo virtual key: plugs the demo key with z7vkey,
# starts the device monitor, shows the key and opens the key management tool. With a
# display ($DISPLAY) the tool opens there until you close it; without one it runs under
# Xvfb and its main dialog is photographed in Chinese and in English (build/demo/), and
# so are the web key control's soft keyboard and its information dialog.
# Every run starts from a fresh demo key (build/demo/keys); the tool's and the monitor's
# error output goes to build/demo/errors.log.
#
#   scripts/demo.sh --keep-keys   takes the builds and the keys as the last run left them
#                                 (PIN, name, certificates, further keys) and opens the
#                                 tool on them again
#
# For work on this script: Z7_DEMO_PREFIX (default build/wineprefix), Z7_DEMO_BUILD
# (default build/x86) and Z7_DEMO_BUILD64 (default build/x64) choose the prefix and the
# 32-bit and 64-bit builds; Z7_DEMO_SKIP_BUILD=1 takes the builds as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

keep_keys=0
case "${1:-}" in
"") ;;
--keep-keys) keep_keys=1 ;;
*)
    echo "usage: scripts/demo.sh [--keep-keys]" >&2
    exit 1
    ;;
esac

if [ "$keep_keys" = 1 ] && [ ! -d build/demo/keys ]; then
    echo "demo.sh: no keys of an earlier run in build/demo/keys: run scripts/demo.sh first" >&2
    exit 1
fi
if [ "${Z7_DEMO_SKIP_BUILD:-0}" != 1 ] && [ "$keep_keys" = 0 ]; then
    scripts/install-deps.sh
    scripts/build.sh
fi
prefix=${Z7_DEMO_PREFIX:-build/wineprefix}
build=${Z7_DEMO_BUILD:-build/x86}
build64=${Z7_DEMO_BUILD64:-build/x64}
scripts/wine-prefix.sh create "$prefix"

export WINEPREFIX=$(realpath "$prefix")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# A Unix path as Wine programs see it: the Unix root is drive Z:.
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

bin=$build/bin # the 32-bit programs, run with "wine"
demo=build/demo
keys=$demo/keys
[ "$keep_keys" = 1 ] || rm -rf "$keys" # a fresh demo key on every run
mkdir -p "$demo"
errors=$demo/errors.log # what the tool and the monitor write to their error output
: >"$errors"
export Z7VKEY_DIR=$(winpath "$keys")
z7vkey() { wine "$bin/z7vkey.exe" "$@"; }

# == The installation: the folder and the registry values an installer leaves behind.
install_win='C:\Program Files (x86)\Korvanet\193Z7_PLW'
install_dir="$WINEPREFIX/drive_c/Program Files (x86)/Korvanet/193Z7_PLW"
rm -rf "$install_dir"
mkdir -p "$install_dir/res"
for file in Z7Tool.exe Z7Token_PLW.dll Z7CSP_PLW.dll Z7Pinpad_PLW.dll Z7Svr_PLW.exe Z7Update_PLW.exe; do
    cp "$bin/$file" "$install_dir/"
done
cp -r "$bin/langs" "$install_dir/"
tool/make-artwork.sh logo "$install_dir/res/ToolPLWLogo.bmp"
product_key='HKLM\Software\Korvanet\193Z7_PLW'
reg32() { wine reg add "$product_key" "$@" /reg:32 /f >/dev/null; }
reg32 /v InstallPath /t REG_SZ /d "$install_win"
reg32 /v LangId /t REG_DWORD /d 2052
reg32 /v USBKeyVersion /t REG_SZ /d 1.0.0.22
reg32 /v version /t REG_SZ /d 1.0.0.6
user_language() { wine reg add 'HKCU\Software\Korvanet\193Z7_PLW' /v LangId /t REG_DWORD /d "$1" /f >/dev/null; }

# The 64-bit web key control, with the 64-bit companions it loads by name in a folder of
# its own (the page's PATH leads there), and its keyboard toggle pictures under res.
control_win="$install_win\x64"
mkdir -p "$install_dir/x64"
for file in plw_qmxusbkey.dll Z7Token_PLW.dll Z7CSP_PLW.dll Z7Pinpad_PLW.dll; do
    cp "$build64/bin/$file" "$install_dir/x64/"
done
cp "$build64/bin/res/KeyBoard_UP.bmp" "$build64/bin/res/Keyboard_Sel.bmp" "$install_dir/res/"
wine reg add "$product_key" /v InstallPath /t REG_SZ /d "$install_win" /reg:64 /f >/dev/null
wine regsvr32 /s "$control_win\plw_qmxusbkey.dll"
# Runs the demo page in the 64-bit script host: demo-check-pin.js <language tag> [language-only].
check_pin_page() {
    WINEPATH="$control_win" /usr/lib/wine/wine64 cscript //nologo "$(winpath scripts/demo-check-pin.js)" "$@"
}

[ "$keep_keys" = 1 ] || z7vkey demo 1 "$(winpath "$build/fixtures")"

# == The display: the user's, or a virtual one for the screenshots.
xvfb=
if [ -n "${DISPLAY:-}" ]; then
    shown_on="your display ($DISPLAY)"
else
    Xvfb :99 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=:99
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    shown_on="Xvfb $DISPLAY"
fi

monitor=
tool=
cleanup() {
    # The tool and the monitor first, then the prefix goes back to the headless driver the
    # tests use, also when something above failed.
    if [ -n "$tool" ]; then
        wine "$install_dir/Z7Tool.exe" kill >/dev/null 2>&1 || true
        wait "$tool" 2>/dev/null || true
    fi
    if [ -n "$monitor" ]; then
        for _ in 1 2 3 4 5; do
            kill -0 "$monitor" 2>/dev/null || break
            wine "$install_dir/Z7Svr_PLW.exe" /stop || true
            sleep 0.2
        done
        kill "$monitor" 2>/dev/null || true
        wait "$monitor" 2>/dev/null || true
    fi
    scripts/wine-prefix.sh stop "$prefix"
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    DISPLAY= scripts/wine-prefix.sh display "$prefix" null
    scripts/wine-prefix.sh stop "$prefix"
}
trap cleanup EXIT

# The desktop process chooses the display driver for every program of the prefix: the
# prefix starts again once the driver is switched.
scripts/wine-prefix.sh stop "$prefix"
scripts/wine-prefix.sh display "$prefix" x11
scripts/wine-prefix.sh stop "$prefix"
scripts/wine-prefix.sh start "$prefix"

wine "$install_dir/Z7Svr_PLW.exe" </dev/null >/dev/null 2>>"$errors" &
monitor=$!

echo "== z7vkey list"
z7vkey list
if [ "$keep_keys" = 0 ]; then
    echo "== z7vkey show 1"
    z7vkey show 1
fi

# Starts the tool in the background and waits for its main dialog (X window in $window).
start_tool() {
    wine "$install_dir/Z7Tool.exe" </dev/null >/dev/null 2>>"$errors" &
    tool=$!
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --classname z7tool.exe 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && return 0
        sleep 0.2
    done
    echo "demo.sh: the tool did not show its dialog" >&2
    return 1
}
stop_tool() {
    wine "$install_dir/Z7Tool.exe" kill >/dev/null 2>&1
    wait "$tool" 2>/dev/null || true
    tool=
}

# Waits for a visible window titled exactly $1 other than window $2; prints its id.
wait_window() {
    local found
    for _ in $(seq 100); do
        for found in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
            if [ "$found" != "$2" ]; then
                echo "$found"
                return 0
            fi
        done
        sleep 0.2
    done
    echo "demo.sh: no window \"$1\" came" >&2
    return 1
}

shots=
if [ -z "$xvfb" ]; then
    echo "== Z7Tool on $shown_on: close it to end the demo"
    [ "$keep_keys" = 1 ] || user_language 2052
    wine "$install_dir/Z7Tool.exe" </dev/null >/dev/null 2>>"$errors" || true
else
    for language in 2052:zh-CN 1033:en-US; do
        user_language "${language%%:*}"
        start_tool
        sleep 2 # let the pages and the links paint
        shot=$demo/main-dialog-${language#*:}.png
        import -window "$window" "$shot"
        shots="$shots $shot"
        # The other pages: focus the first tab, then step right through the tabs.
        xdotool mousemove --window "$window" 40 73 click 1
        for page in certificates about; do
            xdotool key --window "$window" Right
            sleep 1
            xdotool mousemove --window "$window" 560 300
            shot=$demo/$page-${language#*:}.png
            import -window "$window" "$shot"
            shots="$shots $shot"
        done
        stop_tool
    done
    user_language 2052

    # The web key control's soft keyboard in the key's language with a wrong PIN typed on
    # the (virtual) keyboard, then the information dialog it shows after the PIN is
    # confirmed; then the keyboard again, cancelled. A wrong PIN costs the key a try, so
    # only on a fresh demo key, not on the keys an earlier run left.
    [ "$keep_keys" = 1 ] || for language in zh_CN:zh-CN:验证口令 en_US:en-US:'Verify PIN'; do
        tag=${language%%:*}
        rest=${language#*:}
        suffix=${rest%%:*}
        caption=${rest#*:}
        check_pin_page "$tag" >"$demo/check-pin-$suffix.txt" 2>&1 &
        page=$!
        pad=$(wait_window "$caption" "")
        xdotool windowfocus --sync "$pad"
        xdotool type --delay 80 a1b2c3d4
        sleep 1
        shot=$demo/soft-keyboard-$suffix.png
        import -window "$pad" "$shot"
        shots="$shots $shot"
        xdotool key Return
        info=$(wait_window "$caption" "$pad")
        sleep 1
        shot=$demo/information-$suffix.png
        import -window "$info" "$shot"
        shots="$shots $shot"
        xdotool windowfocus --sync "$info" key Return
        pad=$(wait_window "$caption" "$info")
        xdotool windowfocus --sync "$pad" key Escape
        wait "$page" || true
        echo "== the page in $tag: $(cat "$demo/check-pin-$suffix.txt")"
    done
    [ "$keep_keys" = 1 ] || check_pin_page zh_CN language-only
fi

cleanup
trap - EXIT
cat <<EOF
== where things are
Programs:    $bin (32-bit, run with wine), build/x64/bin (64-bit, /usr/lib/wine/wine64)
Wine prefix: $prefix (display driver back to null)
Installed:   $install_win ($install_dir)
Key folder:  $keys (Z7VKEY_DIR=$Z7VKEY_DIR)
Logs:        $keys/shown.log, $keys/calls.log
Errors:      $errors (the tool's and the monitor's error output, $(wc -l <"$errors") lines)
Tool shown:  $shown_on
Web control: $control_win (registered; its soft keyboard: scripts/demo-check-pin.js
             in /usr/lib/wine/wine64 cscript, with WINEPATH='$control_win')
EOF
if [ -n "$shots" ]; then echo "Screenshots:$shots"; fi
cat <<EOF
Again:       scripts/demo.sh --keep-keys (on the keys as they are now; a plain run resets them)
Keys:        Z7VKEY_DIR='$Z7VKEY_DIR' WINEPREFIX=$WINEPREFIX wine $bin/z7vkey.exe list
EOF
