#!/bin/sh
# The Wine wrapper named a folder that is not a prefix it made: it refuses,
# and removes nothing of it.
#
#   foreign_prefix_test.sh ROOT SCRATCH PROGRAM.exe
set -u
root=$1 scratch=$2 program=$3
rm -rf "$scratch"
mkdir -p "$scratch/mine/notes"
echo "a file of the user's" >"$scratch/mine/notes/keep.txt"
failed=0

output=$("$root/cmake/run-under-wine.sh" "$scratch/mine" "$program" --version 2>&1)
got=$?
if [ "$got" != 2 ]; then echo "FAIL a folder of the user's: exit $got, wanted 2"; failed=1; fi
case $output in
    *"is not a Wine prefix made here"*"left as it is"*) ;;
    *) echo "FAIL the refusal does not say why: $output"; failed=1 ;;
esac
if [ "$(cat "$scratch/mine/notes/keep.txt" 2>/dev/null)" != "a file of the user's" ]; then
    echo "FAIL the user's file is gone"; failed=1
fi
if [ -e "$scratch/mine/drive_c" ]; then echo "FAIL a prefix was made in the user's folder"; failed=1; fi

[ "$failed" = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
[ "$failed" = 0 ]
