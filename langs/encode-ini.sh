#!/bin/sh
# Encodes a UTF-8 INI source as UTF-16LE with a byte-order mark and CRLF line ends.
# Usage: encode-ini.sh [--right-to-left] <source> <output>
# With --right-to-left (the files of languages written right to left) every text but a
# web address starts with RIGHT-TO-LEFT EMBEDDING, which holds to the end of the line:
# the text, and whatever a program appends to it, reads right to left wherever it is
# drawn. A mirrored window already gives it that direction (the mark changes nothing
# there); a window or renderer that does not (Wine's text output, a plain caption) would
# otherwise put its Latin words, digits and end punctuation on the wrong side.
set -e
embed=
if [ "$1" = "--right-to-left" ]; then
    embed='/^[^;[][^=]*=/{/^[^=]*=https\{0,1\}:/!s/=/=\xE2\x80\xAB/}'
    shift
fi
{ printf '\377\376'; sed -e "s/\r*\$//" -e "$embed" -e 's/$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; } > "$2.tmp"
mv "$2.tmp" "$2"
