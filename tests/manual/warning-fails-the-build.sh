#!/bin/sh
# A manual with a link to a page that does not exist: chmcmd only warns and still writes
# a .chm, but the manual's compile step must fail, name the problem and leave no output.
# Usage: warning-fails-the-build.sh <compile-chm.sh> <chmcmd> <manual folder> <pictures> <output>
set -u
compile=$1 chmcmd=$2 src=$3 pictures=$4 out=$5
rm -f "$out"
if report=$("$compile" "$chmcmd" "$src" "$pictures" "$out" WINDOWS-1252 2>&1); then
    echo "the compile step succeeded despite the warning:"
    echo "$report"
    exit 1
fi
echo "$report"
case $report in
*"missing.html"*) ;;
*) echo "the compile step failed without naming the broken link"; exit 1 ;;
esac
if [ -e "$out" ]; then
    echo "the compile step left $out behind"
    exit 1
fi
