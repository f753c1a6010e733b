#!/usr/bin/env bash
# Builds the suite, prepares a Wine prefix and runs it against a demo virtual key.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
prefix=build/wineprefix
scripts/wine-prefix.sh create "$prefix"
echo "Built into build/x86/bin and build/x64/bin; prefix in $prefix."
