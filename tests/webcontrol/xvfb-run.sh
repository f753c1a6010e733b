#!/usr/bin/env bash
# Runs a Windows test program under Wine on a virtual X display (Xvfb), in a Wine prefix
# of its own that uses the X11 display driver, so that xdotool's XTEST key strokes reach
# it as a keyboard's would.
#   xvfb-run.sh <wine-prefix.sh> <prefix> <wine loader> <program> [arguments...]
set -euo pipefail

prefix_script=$1
prefix=$2
loader=$3
shift 3

command -v Xvfb >/dev/null || { echo "xvfb-run.sh: Xvfb is missing" >&2; exit 1; }

display=
for n in $(seq 91 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        display=$n
        break
    fi
done
[ -n "$display" ] || { echo "xvfb-run.sh: no free display" >&2; exit 1; }

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    DISPLAY=":$display" "$prefix_script" stop "$prefix"
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.05
done
export DISPLAY=":$display"
export Z7_XTEST_DISPLAY=1

"$prefix_script" create "$prefix"
"$prefix_script" display "$prefix" x11
"$prefix_script" stop "$prefix"
"$prefix_script" start "$prefix"

# Ended well before the test's own time-out, so that the display and the prefix are
# always cleaned up.
WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 200 "$loader" "$@"
