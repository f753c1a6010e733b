#!/usr/bin/env bash
# Builds the suite, prepares a Wine prefix and runs it against a demo virtual key: plugs
# the demo key with z7vkey, starts the device monitor, shows the key and stops the monitor.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
prefix=build/wineprefix
scripts/wine-prefix.sh create "$prefix"

export WINEPREFIX=$(realpath "$prefix")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# A Unix path as Wine programs see it: the Unix root is drive Z:.
winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

bin=build/x86/bin # the 32-bit programs, run with "wine"
keys=build/demo/keys
rm -rf "$keys" # a fresh demo key on every run
export Z7VKEY_DIR=$(winpath "$keys")
z7vkey() { wine "$bin/z7vkey.exe" "$@"; }

z7vkey demo 1 "$(winpath build/x86/fixtures)"

wine "$bin/Z7Svr_PLW.exe" </dev/null >/dev/null 2>&1 &
monitor=$!
stop_monitor() {
    # "/stop" ends the running monitor; repeated in case it was still starting.
    for _ in 1 2 3 4 5; do
        kill -0 "$monitor" 2>/dev/null || break
        wine "$bin/Z7Svr_PLW.exe" /stop || true
        sleep 0.2
    done
    kill "$monitor" 2>/dev/null || true
    wait "$monitor" 2>/dev/null || true
}
trap stop_monitor EXIT

echo "== z7vkey list"
z7vkey list
echo "== z7vkey show 1"
z7vkey show 1

stop_monitor
trap - EXIT
cat <<EOF
== where things are
Programs:    build/x86/bin (32-bit, run with wine), build/x64/bin (64-bit, /usr/lib/wine/wine64)
Wine prefix: $prefix
Key folder:  $keys (Z7VKEY_DIR=$Z7VKEY_DIR)
Logs:        $keys/shown.log, $keys/calls.log
Try:         Z7VKEY_DIR='$Z7VKEY_DIR' WINEPREFIX=$WINEPREFIX wine $bin/z7vkey.exe show 1
EOF
