#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: a short run of every
# fuzz target, the platform-free logic natively under sanitizers, then both Windows
# builds under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh --native

prefix=build/wineprefix
scripts/wine-prefix.sh create "$prefix"
trap 'scripts/wine-prefix.sh stop "$prefix"' EXIT

status=0
# Every fuzz target for a few seconds from its seeds, so that none rots (scripts/fuzz.sh
# runs them longer).
echo "== fuzz smoke"
scripts/fuzz.sh 20000 --seconds 5 || status=1

for preset in native x64 x86; do
    echo "== tests: $preset"
    ctest --preset "$preset" --timeout 600 || status=1
done
exit $status
