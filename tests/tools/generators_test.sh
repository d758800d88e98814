#!/bin/sh
# Each generator's output from its native build and from its Windows build
# (run under Wine), byte for byte:
#
#   generators_test.sh SCRATCH PICTURES RUN_UNDER_WINE PREFIX -- NATIVE WINDOWS [NATIVE WINDOWS ...]
#
# in the order make_face_bitmap, make_trim_face, make_gear_panel, make_gear_warning.
# The face tool makes a solid face and faces from two of the README's pictures
# (PICTURES): one of few colours, kept exactly, and one of many, reduced by median cut.
set -u
scratch=$1 pictures=$2 run_under_wine=$3 prefix=$4
shift 4
[ "$1" = -- ] && shift
rm -rf "$scratch"
mkdir -p "$scratch"
passed=0 failed=0

# compare WHAT NATIVE WINDOWS OUTPUT [ARGUMENTS...]
compare() {
    what=$1 native=$2 windows=$3 output=$4
    shift 4
    if ! "$native" "$scratch/native-$output" "$@"; then
        failed=$((failed + 1)); echo "FAIL $what: the native generator failed"; return
    fi
    if ! "$run_under_wine" "$prefix" "$windows" "$scratch/windows-$output" "$@"; then
        failed=$((failed + 1)); echo "FAIL $what: the Windows generator failed"; return
    fi
    if cmp "$scratch/native-$output" "$scratch/windows-$output"; then
        passed=$((passed + 1)); echo "ok   $what ($(wc -c <"$scratch/native-$output") bytes)"
    else
        failed=$((failed + 1)); echo "FAIL $what: the two builds made different files"
    fi
}

compare "make_face_bitmap, a solid face" "$1" "$2" solid.bmp --size 120x40 --colour 40,48,56
compare "make_face_bitmap, a picture of few colours" "$1" "$2" quillet.bmp --png "$pictures/quillet.png"
compare "make_face_bitmap, a picture of many colours" "$1" "$2" report.bmp --png "$pictures/report-top.png"
compare "make_trim_face" "$3" "$4" trim_face.bmp
compare "make_gear_panel" "$5" "$6" gear_panel.bmp
compare "make_gear_warning" "$7" "$8" gear_warning.wav

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
