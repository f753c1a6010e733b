#!/usr/bin/env bash
# Soaks of the four deliverables (not part of the test command), each in a process of
# its own whose handle count and private bytes a probe reads after a warm-up and at
# the end (flat: within 1 %):
#   - both COM servers, every member 1,000 times in one 64-bit host (z7_com_soak);
#   - the running tool, 200 key-list rebuilds on keys plugged and pulled through the
#     device monitor (z7_tool_soak);
#   - the installer plug-in, every export 200 times, then 200 loads (z7_plugin_soak).
#
#   scripts/soak.sh [--calls N] [--rebuilds N] [--plugin-calls N]
#
# Builds what it needs, runs in its own Wine prefix (build/wineprefix-perf, or
# Z7_PERF_PREFIX), prints every figure and keeps them in build/perf/soak.txt. Exit code
# 0 when everything stayed flat, 3 when something grew, 1 when a soak failed.
set -euo pipefail
cd "$(dirname "$0")/.."

calls=1000 rebuilds=200 plugin_calls=200
while [ $# -gt 0 ]; do
    case "$1" in
    --calls) calls=$2; shift 2 ;;
    --rebuilds) rebuilds=$2; shift 2 ;;
    --plugin-calls) plugin_calls=$2; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--calls N] [--rebuilds N] [--plugin-calls N]" >&2; exit 2 ;;
    esac
done

. scripts/perf-common.sh
perf_build x64 z7_com_soak z7_probe
perf_build x86 z7_tool_soak z7_plugin_soak z7_probe
perf_start_prefix
report=build/perf/soak.txt

status=0
run() { # title, command...
    local title=$1; shift
    echo "== $title" | tee -a "$report"
    local code=0
    "$@" 2>&1 | tee -a "$report" || code=${PIPESTATUS[0]}
    if [ "$code" -ne 0 ]; then
        echo "   (exit code $code)" | tee -a "$report"
        if [ "$code" -eq 3 ] && [ "$status" -ne 1 ]; then status=3; else status=1; fi
    fi
}

echo "soak of $(git rev-parse --short HEAD) on $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)" >"$report"

"$wine64" regsvr32 /s "$(winpath $x64/plw_qmxusbkey.dll)"
"$wine64" regsvr32 /s "$(winpath $x64/plw_qmxmanage.dll)"
run "COM servers: every member $calls times" \
    "$wine64" "$x64/z7_com_soak.exe" "$(winpath build/x64/fixtures)" "$calls" 20
"$wine64" regsvr32 /s /u "$(winpath $x64/plw_qmxusbkey.dll)" || true
"$wine64" regsvr32 /s /u "$(winpath $x64/plw_qmxmanage.dll)" || true

run "tool: $rebuilds key-list rebuilds" wine "$x86/z7_tool_soak.exe" "$(winpath build/x86/fixtures)" "$rebuilds" 10
run "installer plug-in: every export $plugin_calls times" wine "$x86/z7_plugin_soak.exe" "$plugin_calls" 10
# The Firefox fixture stays while the soak holds its NSS library: gone once it has ended.
rm -rf "$WINEPREFIX"/drive_c/users/*/Temp/plw-firefox*

summary=$(grep -h '^SOAK' "$report" || true)
printf '== summary (load %s)\n%s\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$summary" | tee -a "$report"
exit $status
