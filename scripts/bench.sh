#!/usr/bin/env bash
# Benchmarks of the deliverables against the platform's own cost (not part of the test
# command). Each pair is timed side by side in every round of one run; printed are the
# median of the rounds' ratios with the smallest and largest:
#   key-list       the tool's key-list rebuild, 10 keys x 8 containers x 2 key pairs,
#                  against the bare token and provider calls it makes      (target 1.1)
#   register-cert  the web control's RegisterCert of 16 certificates against a bare
#                  CryptoAPI add loop of the same certificates             (target 1.2)
#   register-cert-with-reads  the same against the companion calls it makes (key lookup,
#                  container list, 16 certificate reads) and the bare add loop together
#   tool-start     the tool's start to its main dialog shown against a minimal dialog
#                  program with the same controls                          (target 1.5)
#   modify-file    the plug-in's ModifyFileData on 16 MiB against a plain read and
#                  rewrite                                                 (target 1.5)
# and the sizes of the four deliverables (target 1 MiB each).
#
#   scripts/bench.sh [--rounds N]
#
# Builds what it needs, runs in its own Wine prefix (build/wineprefix-perf, or
# Z7_PERF_PREFIX) and keeps the figures in build/perf/bench.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=21
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: scripts/bench.sh [--rounds N]" >&2; exit 2 ;;
    esac
done

. scripts/perf-common.sh
perf_build x64 z7_bench_register_cert plw_qmxusbkey plw_qmxmanage
perf_build x86 z7_bench_key_list z7_bench_tool_start plw_modify_bench Z7Tool Plugin_PLW
perf_start_prefix
report=build/perf/bench.txt

echo "benchmarks of $(git rev-parse --short HEAD) on $(date -u '+%Y-%m-%d %H:%M UTC'), $rounds rounds," \
    "load before $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$report"
run() { # title, command...
    local title=$1; shift
    echo "== $title" | tee -a "$report"
    "$@" 2>&1 | tee -a "$report"
}

run "key-list rebuild" wine "$x86/z7_bench_key_list.exe" "$(winpath build/x86/fixtures/bench)" "$rounds"
"$wine64" regsvr32 /s "$(winpath $x64/plw_qmxusbkey.dll)"
run "RegisterCert" "$wine64" "$x64/z7_bench_register_cert.exe" "$(winpath build/x64/fixtures/bench)" "$rounds"
"$wine64" regsvr32 /s /u "$(winpath $x64/plw_qmxusbkey.dll)" || true
run "tool start" wine "$x86/z7_bench_tool_start.exe" "$(winpath build/x86/fixtures)" "$rounds"
run "ModifyFileData" wine "$x86/plw_modify_bench.exe"

echo "== sizes" | tee -a "$report"
for file in $x86/Z7Tool.exe $x64/plw_qmxusbkey.dll $x64/plw_qmxmanage.dll $x86/Plugin_PLW.dll; do
    echo "SIZE $(basename "$file") $(stat -c %s "$file")" | tee -a "$report"
done

{
    echo "== summary (load after $(cut -d' ' -f1-3 /proc/loadavg))"
    printf '%-16s %8s %8s %8s %8s\n' ratio median min max target
    awk '/^RATIO/ {
            t = ($2 == "key-list") ? 1.1 : ($2 ~ /^register-cert/) ? 1.2 : 1.5
            printf "%-16s %8.2f %8.2f %8.2f %8.2f %s\n", $2, $3, $4, $5, t, ($3 <= t ? "" : "  over")
        }
        /^SIZE/ {
            printf "%-20s %7.0f KiB (%s bytes) %s\n", $2, $3 / 1024, $3, ($3 <= 1048576 ? "" : "  over 1 MiB")
        }' "$report"
} | tee -a "$report"
