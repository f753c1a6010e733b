#!/bin/sh
# Compiles one language's user manual into a .chm with chmcmd (Debian package fp-utils).
# Usage: compile-chm.sh <chmcmd> <language folder> <pictures folder> <output .chm> <code page>
#
# The pages are compiled as they are (they declare UTF-8). The project, contents and
# index files are kept in UTF-8 too and converted here to the ANSI code page of the
# manual's language (for example GBK for 0x804), in which the help viewer reads them.
# The pictures folder is made the manual's images/ folder. The compiler only warns about
# a broken link or a missing file: any warning or error it prints fails the build.
set -eu
chmcmd=$1 src=$2 pictures=$3 out=$4 codepage=$5

project=$(ls "$src"/*.hhp)
name=$(basename "$out")
grep -qx "Compiled file=$name" "$project" || {
    echo "compile-chm: $project does not compile into $name" >&2
    exit 1
}

stage=$(mktemp -d "${TMPDIR:-/tmp}/z7-manual.XXXXXX")
trap 'rm -rf "$stage"' EXIT
for file in "$src"/*.html "$src"/*.css; do
    [ ! -e "$file" ] || cp "$file" "$stage"/
done
mkdir "$stage/images"
cp "$pictures"/*.png "$stage/images/"
for file in "$src"/*.hhp "$src"/*.hhc "$src"/*.hhk; do
    [ -e "$file" ] || continue
    iconv -f UTF-8 -t "$codepage" "$file" >"$stage/$(basename "$file")"
done

log=$stage/chmcmd.log
if ! (cd "$stage" && "$chmcmd" "$(basename "$project")") >"$log" 2>&1; then
    cat "$log" >&2
    echo "compile-chm: $chmcmd failed on $project" >&2
    exit 1
fi
if grep -Ei 'warning|error|hint' "$log" >&2; then
    echo "compile-chm: $chmcmd reported the problems above in $project" >&2
    exit 1
fi
[ -s "$stage/$name" ] || {
    cat "$log" >&2
    echo "compile-chm: $chmcmd wrote no $name" >&2
    exit 1
}
mv "$stage/$name" "$out"
