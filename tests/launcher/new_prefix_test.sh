#!/bin/sh
# The first command in a prefix the Wine wrapper has only just made: it runs
# confined, under a Wine server of its own that reads the prefix's settings
# from its files, so those settings must be there (the sound through ALSA,
# whose captured file the run then reports).
#
#   new_prefix_test.sh ROOT SCRATCH PROGRAM.exe MODULES_DIR
set -u
root=$1 scratch=$2 program=$3 modules=$4
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null' EXIT
printf 'gauge Brenlow\nset 331 0\nset 60 1\npasses 30\n' >"$scratch/warning.txt"

output=$(sh "$root/host/preview/with-sound-capture.sh" "$root/cmake/run-under-wine.sh" "$scratch/prefix" \
    "$program" run "$scratch/warning.txt" --modules "$modules" --out "$scratch/out" 2>&1)
got=$?
failed=0
if [ "$got" != 0 ]; then echo "FAIL the first run in a new prefix: exit $got"; failed=1; fi
case $output in
    *"sound: "*" captured ("*) ;;
    *) echo "FAIL the first run in a new prefix played no sound through the capture:"; failed=1 ;;
esac
[ "$failed" = 0 ] || printf '%s\n' "$output" | sed 's/^/    /'
[ "$failed" = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
[ "$failed" = 0 ]
