#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent; prints
# nothing unless something fails.
set -euo pipefail

packages=(
    cmake make mingw-w64 mingw-w64-tools googletest openssl
    wine wine64 wine32:i386 libwine-dev
    xvfb xdotool x11-apps imagemagick fonts-wqy-microhei fonts-dejavu-extra fonts-wine locales nsis
    fp-utils
    clang-14 libclang-rt-14-dev llvm-14 # the fuzz targets (scripts/fuzz.sh)
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo_cmd[@]}" dpkg --add-architecture i386
    fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
} >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: installing ${missing[*]} failed" >&2
    exit 1
fi
