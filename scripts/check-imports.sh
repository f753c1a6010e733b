#!/usr/bin/env bash
# Fails when a built program or library imports anything but system DLLs (the token
# library is allowed for the tool, which links it through its import table, and for the
# test and benchmark programs built on the tool's classes).
# Usage: check-imports.sh <bin folder> <objdump>
set -euo pipefail
bin=${1:?bin folder}
objdump=${2:?objdump}

allowed='^(kernel32|bcrypt|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|crypt32|cryptui|msvcrt|ntdll|version|psapi|userenv|rpcrt4|urlmon|wintrust|winmm|ws2_32|uxtheme|imm32)\.dll$'
status=0
for file in "$bin"/*.exe "$bin"/*.dll; do
    [ -e "$file" ] || continue
    name=$(basename "$file")
    while read -r dll; do
        lower=${dll,,}
        if [[ "$lower" =~ $allowed ]]; then continue; fi
        if [ "$lower" = "z7token_plw.dll" ] && [[ "$name" == "Z7Tool.exe" || "$name" == *_tests.exe || "$name" == z7_bench_*.exe ]]; then
            continue
        fi
        echo "$name imports $dll, which is not a system DLL" >&2
        status=1
    done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
exit $status
