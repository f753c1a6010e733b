#!/bin/sh
# Encodes a UTF-8 INI source as UTF-16LE with a byte-order mark and CRLF line ends.
# Usage: encode-ini.sh <source> <output>
set -e
{ printf '\377\376'; sed 's/\r*$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; } > "$2.tmp"
mv "$2.tmp" "$2"
