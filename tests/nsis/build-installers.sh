#!/usr/bin/env bash
# Makes the test installers from their scripts with the plug-in just built.
# Usage: build-installers.sh <Plugin_PLW.dll> <output folder> <script folder>
set -euo pipefail
plugin=${1:?plug-in}
out=${2:?output folder}
scripts=${3:?script folder}

# makensis reads every DLL of a plug-in folder: give it one holding only ours.
mkdir -p "$out/plugins"
cp "$plugin" "$out/plugins/"
for script in "$scripts"/*.nsi; do
    name=$(basename "$script" .nsi)
    log="$out/$name.log"
    if ! makensis -V2 -DOUTFILE="$out/plw_$name.exe" -DPLUGIN_DIR="$out/plugins" "$script" >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
done
