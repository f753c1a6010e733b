#!/usr/bin/env bash
# Fails when a built program or library still carries a symbol table or debug sections.
# Usage: check-stripped.sh <bin folder> <objdump>
set -euo pipefail
bin=${1:?bin folder}
objdump=${2:?objdump}

status=0
for file in "$bin"/*.exe "$bin"/*.dll; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    debug=$("$objdump" -h "$file" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
    if [ -n "$debug" ]; then
        echo "$name has debug sections: $debug" >&2
        status=1
    fi
    if ! "$objdump" -t "$file" | grep -q '^no symbols$'; then
        echo "$name has a symbol table" >&2
        status=1
    fi
done
exit $status
