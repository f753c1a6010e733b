#!/usr/bin/env bash
# Builds the suite, installs it with its own setup program into a fresh Wine prefix and
# runs the four deliverables against a demo virtual key:
#   1. builds everything (scripts/install-deps.sh, scripts/build.sh);
#   2. makes the prefix build/demo/wineprefix and runs the setup program with the virtual
#      U-shield silently (build/x86/setup/PLW_Setup_VKey.exe /S): the installer plug-in
#      writes the settings, the servers are registered;
#   3. plugs the demo key with the installed z7vkey into the key folder the installation
#      records (build/demo/keys points there) and starts the installed device monitor;
#   4. opens the installed key management tool: on your display ($DISPLAY) until you close
#      it, or under Xvfb, where its pages are photographed in Chinese and in English, and
#      so are the web key control's soft keyboard and information dialog (build/demo/*.png);
#   5. runs a bank page (scripts/demo-bank-page.js) in the 64-bit script host: the web key
#      control reads the key and registers its certificates, which are then listed from
#      the user's certificate stores;
#   6. runs a counter application (scripts/demo-counter.js): the bank management object
#      logs in with the factory PIN and reads the serial number.
# Every step's output is kept in build/demo/; a failed step ends the demo with exit code 1
# and names the step.
#
#   scripts/demo.sh --keep-keys   no build, no new prefix, no setup: runs steps 3 to 6 again
#                                 on the installation and the keys as the last run left them
#                                 (PIN, name, certificates, further keys), without the steps
#                                 that cost the key a PIN try (the wrong PIN on the soft
#                                 keyboard, the factory PIN login)
#
# For work on this script: Z7_DEMO_SKIP_BUILD=1 takes the builds as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

keep_keys=0
case "${1:-}" in
"") ;;
--keep-keys) keep_keys=1 ;;
*)
    echo "usage: scripts/demo.sh [--keep-keys]" >&2
    exit 1
    ;;
esac

demo=build/demo
prefix=$demo/wineprefix # the demo's own: the tests' build/wineprefix stays as it is
build=build/x86
setup=$build/setup/PLW_Setup_VKey.exe
errors=$demo/errors.log # what the tool and the monitor write to their error output
install_win='C:\Program Files (x86)\Korvanet\193Z7_PLW'
install_dir="$prefix/drive_c/Program Files (x86)/Korvanet/193Z7_PLW"
servers_win='C:\Program Files\Korvanet\193Z7_PLW'

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset Z7VKEY_DIR WINEPATH # the installed programs find the keys and the libraries themselves

step=starting
fail() {
    echo "demo.sh: $*" >&2
    exit 1
}
begin() {
    step=$1
    echo "== $1"
}

# A Unix path as Wine programs see it: the Unix root is drive Z:.
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

xvfb=
monitor=
tool=
cleanup() {
    # The tool and the monitor first, then the prefix's server, also when a step failed.
    if [ -n "$tool" ]; then
        wine "$install_dir/Z7Tool.exe" kill >/dev/null 2>&1 || true
        wait "$tool" 2>/dev/null || true
    fi
    if [ -n "$monitor" ]; then
        for _ in 1 2 3 4 5; do
            kill -0 "$monitor" 2>/dev/null || break
            wine "$install_dir/Z7Svr_PLW.exe" /stop >/dev/null 2>&1 || true
            sleep 0.2
        done
        kill "$monitor" 2>/dev/null || true
        wait "$monitor" 2>/dev/null || true
    fi
    if [ -d "$prefix" ]; then scripts/wine-prefix.sh stop "$prefix"; fi
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        # The virtual display is gone: the prefix goes back to the headless driver.
        DISPLAY='' scripts/wine-prefix.sh display "$prefix" null
        scripts/wine-prefix.sh stop "$prefix"
    fi
}
on_exit() {
    local status=$?
    cleanup
    if [ "$status" != 0 ]; then
        echo "demo.sh: FAILED while $step (exit code $status); output so far in $demo/" >&2
    fi
    exit "$status"
}
trap on_exit EXIT

# == Build, prefix, setup
if [ "$keep_keys" = 1 ]; then
    [ -f "$prefix/.z7-ready" ] || fail "no demo prefix of an earlier run in $prefix: run scripts/demo.sh first"
elif [ "${Z7_DEMO_SKIP_BUILD:-0}" != 1 ]; then
    begin "building (scripts/install-deps.sh, scripts/build.sh)"
    scripts/install-deps.sh
    scripts/build.sh
fi
if [ "$keep_keys" = 0 ]; then
    [ -f "$setup" ] || fail "the build made no setup program $setup (see build/build-x86.log)"
    begin "making a fresh Wine prefix, $prefix"
    if [ -d "$prefix" ]; then scripts/wine-prefix.sh stop "$prefix"; fi
    rm -rf "$demo"
    mkdir -p "$demo"
    scripts/wine-prefix.sh create "$prefix"
fi
WINEPREFIX=$(realpath "$prefix")
export WINEPREFIX
: >"$errors"

if [ "$keep_keys" = 0 ]; then
    begin "installing: $setup /S"
    status=0
    wine "$setup" /S </dev/null >"$demo/setup.log" 2>&1 || status=$?
    case $status in
    0) ;;
    2) fail "the setup program stopped without installing (exit code 2)" ;;
    3) fail "a step of the setup program failed (exit code 3)" ;;
    *) fail "the setup program ended with exit code $status (output: $demo/setup.log)" ;;
    esac
else
    scripts/wine-prefix.sh start "$prefix"
fi
[ -f "$install_dir/Z7Tool.exe" ] || fail "no installed tool in $install_dir"

# The key folder every stand-in of the installation uses (the tool started from the
# Start menu too); build/demo/keys points there.
folder=$(wine reg query 'HKLM\Software\Korvanet\193Z7_PLW\VirtualKey' /v Folder /reg:64 |
    tr -d '\r' | sed -n 's/^[[:space:]]*Folder[[:space:]]\+REG_SZ[[:space:]]\+//p')
[ -n "$folder" ] || fail "the installation recorded no key folder"
keys=$(winepath -u "$folder" 2>/dev/null)
keys=${keys%/}
ln -sfn "$(realpath -m --relative-to="$demo" "$keys")" "$demo/keys"
z7vkey() { wine "$install_dir/z7vkey.exe" "$@"; }
if [ "$keep_keys" = 0 ]; then
    begin "plugging the demo key: z7vkey demo 1"
    z7vkey demo 1 "$(winpath "$build/fixtures")"
elif ! compgen -G "$keys/slot*.key" >/dev/null; then
    fail "no key is plugged in $folder: plug one (README, Try it) or run scripts/demo.sh"
fi

# == The display: the user's, or a virtual one for the pictures.
if [ -n "${DISPLAY:-}" ]; then
    shown_on="your display ($DISPLAY)"
else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$demo/xvfb-display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        grep -q '^[0-9]' "$demo/xvfb-display" 2>/dev/null && break
        sleep 0.1
    done
    grep -q '^[0-9]' "$demo/xvfb-display" || fail "Xvfb did not start"
    DISPLAY=:$(head -n 1 "$demo/xvfb-display")
    export DISPLAY
    shown_on="Xvfb $DISPLAY"
fi

# The desktop process chooses the display driver for every program of the prefix: the
# prefix starts again once the driver is switched.
scripts/wine-prefix.sh stop "$prefix"
scripts/wine-prefix.sh display "$prefix" x11
scripts/wine-prefix.sh stop "$prefix"
scripts/wine-prefix.sh start "$prefix"

begin "starting the device monitor"
wine "$install_dir/Z7Svr_PLW.exe" </dev/null >/dev/null 2>>"$errors" &
monitor=$!

begin "z7vkey list"
z7vkey list
if [ "$keep_keys" = 0 ]; then
    begin "z7vkey show 1"
    z7vkey show 1
fi

user_language() { wine reg add 'HKCU\Software\Korvanet\193Z7_PLW' /v LangId /t REG_DWORD /d "$1" /f >/dev/null; }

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
    fail "the tool did not show its dialog"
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
    fail "no window \"$1\" came"
}

# Runs a script in the 64-bit script host, the one that loads the 64-bit servers: its
# output goes to the log (shown indented); it must end with exit code 0 and "done".
run_script() {
    local log=$1 script=$2 status=0
    shift 2
    /usr/lib/wine/wine64 cscript //nologo "$(winpath "$script")" "$@" </dev/null 2>&1 |
        tr -d '\r' >"$log" || status=$?
    sed 's/^/    /' "$log"
    [ "$status" = 0 ] || fail "$script ended with exit code $status (output: $log)"
    [ "$(tail -n 1 "$log")" = "done" ] || fail "$script broke off (output: $log)"
}

# The demo page with the soft keyboard: demo-check-pin.js <language tag> [language-only].
check_pin_page() {
    /usr/lib/wine/wine64 cscript //nologo "$(winpath scripts/demo-check-pin.js)" "$@" </dev/null 2>&1 | tr -d '\r'
}

# == The tool
shots=
if [ -z "$xvfb" ]; then
    begin "opening Z7Tool on $shown_on"
    [ "$keep_keys" = 1 ] || user_language 2052
    start_tool
else
    begin "photographing Z7Tool on $shown_on"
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
    # The main dialog in each of the other languages of the key's table.
    for language in 1028:zh-TW 1049:ru-RU 1036:fr-FR 1057:id-ID 1041:ja-JP 1031:de-DE \
        1025:ar-SA 1042:ko-KR 1087:kk-KZ; do
        user_language "${language%%:*}"
        start_tool
        sleep 2
        xdotool mousemove --window "$window" 560 300
        shot=$demo/main-dialog-${language#*:}.png
        import -window "$window" "$shot"
        shots="$shots $shot"
        stop_tool
    done
    user_language 2052

    # The web key control's soft keyboard in the key's language with a wrong PIN typed on
    # the (virtual) keyboard, then the information dialog it shows after the PIN is
    # confirmed; then the keyboard again, cancelled. A wrong PIN costs the key a try, so
    # only on a fresh demo key, not on the keys an earlier run left.
    if [ "$keep_keys" = 0 ]; then
        for language in zh_CN:zh-CN:验证口令 en_US:en-US:'Verify PIN'; do
            tag=${language%%:*}
            rest=${language#*:}
            suffix=${rest%%:*}
            caption=${rest#*:}
            begin "photographing the soft keyboard ($tag)"
            check_pin_page "$tag" >"$demo/check-pin-$suffix.txt" &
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
            wait "$page" || fail "the soft keyboard page failed: $(cat "$demo/check-pin-$suffix.txt")"
            echo "    $(cat "$demo/check-pin-$suffix.txt")"
            grep -q -- '-100|' "$demo/check-pin-$suffix.txt" ||
                fail "the cancelled soft keyboard did not report -100 (see $demo/check-pin-$suffix.txt)"
        done
        check_pin_page zh_CN language-only >"$demo/check-pin-language.txt" ||
            fail "setting the key's language back failed: $(cat "$demo/check-pin-language.txt")"
    fi
fi

# == The bank page and the certificate stores
begin "bank page: web key control plw_qmxusbkey.QMXUSBKey (scripts/demo-bank-page.js)"
run_script "$demo/bank-page.log" scripts/demo-bank-page.js

# Lists a store of the current user as the registry keeps it (SHA-1 thumbprint, subject
# of the certificate in the serialised entry) with the number of certificates linked to
# the key's provider, counted through CryptoAPI by store_probe.
provider="Korvanet Quill CSP PLWBank v1.0"
list_store() {
    local store=$1 key="HKCU\\Software\\Microsoft\\SystemCertificates\\$1\\Certificates"
    local linked=0 thumb blob subject
    wine "$build/bin/store_probe.exe" "$store" "$provider" || linked=$?
    [ "$linked" -lt 128 ] || fail "store_probe could not open the store $store"
    echo "$store: $linked certificate(s) linked to \"$provider\""
    for thumb in $(wine reg query "$key" 2>/dev/null | tr -d '\r' |
        sed -n 's/.*\\Certificates\\\([0-9A-Fa-f]\{40\}\)$/\1/p'); do
        blob=$(wine reg query "$key\\$thumb" /v Blob | tr -d '\r' |
            sed -n 's/^[[:space:]]*Blob[[:space:]]\+REG_BINARY[[:space:]]\+//p')
        # Serialised entries: property id, encoding, size (little-endian 32-bit), data;
        # property 32 holds the encoded certificate.
        subject=$(perl -e 'my $b = pack("H*", $ARGV[0]);
            while (length($b) >= 12) {
                my ($id, $encoding, $size) = unpack("VVV", $b);
                if ($id == 32) { binmode STDOUT; print substr($b, 12, $size); exit 0; }
                $b = substr($b, 12 + $size);
            }
            exit 1;' "$blob" | openssl x509 -inform DER -noout -subject -nameopt oneline,-esc_msb 2>/dev/null |
            sed 's/^subject=//') ||
            subject="(no certificate in the entry)"
        echo "  $thumb  $subject"
    done
}
begin "the user's certificate stores after RegisterCert"
{
    list_store MY
    list_store PLWBankSM2
} >"$demo/stores.log"
sed 's/^/    /' "$demo/stores.log"
grep -q '^MY: [1-9]' "$demo/stores.log" || fail "RegisterCert left no certificate of the key in \"MY\""

# == The counter application
if [ "$keep_keys" = 0 ]; then
    begin "counter: management object plw_qmxmanage.QMXManage (scripts/demo-counter.js)"
    run_script "$demo/counter.log" scripts/demo-counter.js
else
    begin "counter: management object plw_qmxmanage.QMXManage, serial only (the kept key's PIN may have changed)"
    run_script "$demo/counter.log" scripts/demo-counter.js no-login
fi

if [ -z "$xvfb" ]; then
    begin "Z7Tool is open on $shown_on: close it to end the demo"
    wait "$tool" || true
    tool=
fi

step="cleaning up"
trap - EXIT
cleanup
took=$((SECONDS - started))
serial=$(sed -n 's/^GetMediaID() *//p' "$demo/bank-page.log")
made="fresh, set up by $setup /S"
[ "$keep_keys" = 0 ] || made="kept from the last run"
[ -z "$shots" ] || shown_on="$shown_on, photographed"
cat <<EOF
== summary (run time $((took / 60)) min $((took % 60)) s)
Prefix:     $prefix ($made)
Installed:  $install_win (tool, languages, pictures, virtual U-shield)
            $servers_win (web key control, management object: registered)
Key:        $serial in $folder ($demo/keys; its logs shown.log, calls.log)
Tool:       $shown_on
Bank page:  $demo/bank-page.log (web key control; certificates registered: $demo/stores.log)
Counter:    $demo/counter.log (management object)
Errors:     $errors ($(wc -l <"$errors") lines of the tool and the monitor)
EOF
if [ -n "$shots" ]; then
    kinds=$(for shot in $shots; do shot=$(basename "$shot" .png) && echo "${shot%-??-??}"; done |
        awk '!seen[$0]++' | paste -sd ' ')
    echo "Pictures:   $demo/<picture>-<zh-CN|en-US>.png: $kinds"
    echo "            $demo/main-dialog-<language>.png also for the other nine languages"
fi
cat <<EOF
Again:      scripts/demo.sh --keep-keys (the same installation and keys), scripts/demo.sh (all fresh)
EOF
