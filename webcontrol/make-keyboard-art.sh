#!/usr/bin/env bash
# Draws the soft keyboard's toggle button pictures with ImageMagick (20 x 16, 24-bit BMP):
# "up" is the button at rest or focused, "sel" the button held down.
# Usage: make-keyboard-art.sh up|sel <output>
set -euo pipefail
kind=${1:?up or sel}
out=${2:?output file}
case "$kind" in
up)  face='#F4F4F4'; body='#5A5A5A'; keys='#FFFFFF' ;;
sel) face='#C9DDF2'; body='#1F5FA8'; keys='#E8F1FB' ;;
*)   echo "make-keyboard-art.sh: unknown kind $kind" >&2; exit 2 ;;
esac
draw_keys=""
for row in 0 1; do
    for column in 0 1 2 3 4; do
        x=$((4 + column * 3)); y=$((5 + row * 3))
        draw_keys="$draw_keys rectangle $x,$y $((x + 1)),$((y + 1))"
    done
done
convert -size 20x16 "xc:$face" -fill "$body" -draw "roundrectangle 1,3 18,13 2,2" \
    -fill "$keys" -draw "$draw_keys" -draw "rectangle 6,11 13,11" \
    -type TrueColor "BMP3:$out"
