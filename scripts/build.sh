#!/usr/bin/env bash
# Configures and builds both Windows architectures (and, with --native, the
# platform-free logic natively under sanitizers). Warnings are errors; output is
# shown only when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(x64 x86)
[ "${1:-}" = "--native" ] && presets+=(native)
mkdir -p build
for preset in "${presets[@]}"; do
    log=build/build-$preset.log
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$(nproc)"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "build.sh: building $preset failed (log: $log)" >&2
        exit 1
    fi
done
