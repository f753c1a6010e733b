#!/usr/bin/env bash
# Draws the tool's artwork with ImageMagick: the application icon and the logo.
# Usage: make-artwork.sh icon|logo <output>
set -euo pipefail
kind=${1:?icon or logo}
out=${2:?output file}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$kind" in
icon)
    for size in 16 32 48; do
        convert -size ${size}x${size} xc:none -fill '#B3122E' \
            -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $((size / 5)),$((size / 5))" \
            -fill white -draw "rectangle $((size * 3 / 8)),$((size / 6)) $((size * 5 / 8)),$((size * 5 / 6))" \
            -fill '#F2C14E' -draw "circle $((size / 2)),$((size * 2 / 3)) $((size / 2)),$((size * 3 / 4))" \
            "$tmp/icon-$size.png"
    done
    convert "$tmp/icon-16.png" "$tmp/icon-32.png" "$tmp/icon-48.png" "$out"
    ;;
logo)
    convert -size 220x120 xc:white -fill '#B3122E' -draw "roundrectangle 10,20 90,100 12,12" \
        -fill white -draw "rectangle 38,34 62,86" -fill '#F2C14E' -draw "circle 50,74 50,80" \
        -fill '#B3122E' -draw "rectangle 100,50 210,56" -fill '#777777' -draw "rectangle 100,66 180,70" \
        -type TrueColor "BMP3:$out"
    ;;
*)
    echo "make-artwork.sh: unknown kind $kind" >&2
    exit 2
    ;;
esac
