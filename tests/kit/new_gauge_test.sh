#!/bin/sh
# What a new gauge maker does with the kit, in folders whose paths hold blanks
# and non-ASCII letters. The kit is the project's copy in
#   WORK/My Gauges/brenløw quillet   (made and built by tests/any_folder)
# and the gauge goes into
#   WORK/my gauges/Orvane brenløw    beside WORK/my, which nothing may touch.
#
#   new_gauge_test.sh build WORK_DIR
#       make new-gauge and what it refuses, then make and make panelhost in the
#       new folder (what make check builds first: the kit's panelhost, in the
#       kit's build folder; tests/any_folder put the main build's there, so it
#       is found built, and what it would run were it missing is read with make -n);
#   new_gauge_test.sh check WORK_DIR
#       make check (no check may even warn), make preview with two values,
#       make run, make approve, make live RECORD= from standard input, make diff
#       against a copy of the build, a readout that divides
#       64-bit numbers (and make diff against the build before it), a face from
#       a PNG picture, then make clean, after which the folder holds its sources.
#
# Two steps, so that only the second holds the panel window that the tests
# which open one take turns with.
set -eu

step=$1
work=$2
kit="$work/My Gauges/brenløw quillet"
gauge="$work/my gauges/Orvane brenløw"
# As from a fresh shell: nothing of the make that started the tests (its
# options, variables given on its command line, its job server) reaches the
# user's make.
unset MAKEFLAGS MFLAGS MAKELEVEL
JOBS=${JOBS:-2}
export JOBS

say() { printf '\n=== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }
in_gauge() { make -C "$gauge" --no-print-directory "$@"; }

sibling_untouched() {
    [ "$(ls -A "$work/my")" = keep.txt ] && [ "$(cat "$work/my/keep.txt")" = "not the gauge's" ] ||
        fail "the sibling folder $work/my was changed: $(ls -A "$work/my" | tr '\n' ' ')"
    [ "$(ls -A "$work/my gauges")" = "Orvane brenløw" ] ||
        fail "something was written beside the gauge: $(ls -A "$work/my gauges" | tr '\n' ' ')"
}

# A gauge's build runs no Windows program: no Wine prefix in its folder.
no_wine_prefix() {
    found=$(find "$gauge" \( -name 'wineprefix*' -o -name system.reg -o -name drive_c \) -print | head -n 5)
    [ -z "$found" ] || fail "a Wine prefix was made in the gauge's folder: $found"
}

case "$step" in
build)
    rm -rf "$work/my gauges" "$work/my"
    mkdir -p "$work/my"
    echo "not the gauge's" >"$work/my/keep.txt"

    say "make new-gauge NAME=Orvane DIR=$gauge"
    make -C "$kit" --no-print-directory new-gauge NAME=Orvane DIR="$gauge" >"$work/new-gauge.log" ||
        fail "new-gauge failed"
    cat "$work/new-gauge.log"
    grep -qxF "  cd \"$gauge\"" "$work/new-gauge.log" || fail "new-gauge printed no quoted cd line"
    for file in Makefile CMakeLists.txt README.md gauge_records.cpp scenario.txt; do
        [ -f "$gauge/$file" ] || fail "new-gauge made no $file"
    done
    grep -q '@NAME@\|@GAUGE_KIT_DIR@' "$gauge"/* && fail "placeholders left in the new folder"
    grep -qxF "GAUGE_KIT_DIR ?= $kit" "$gauge/Makefile" || fail "the Makefile does not name the kit as it is"

    say "what make new-gauge refuses, writing nothing"
    echo "// the user's own work" >>"$gauge/readout.cpp"
    cp "$gauge/readout.cpp" "$work/readout.kept"
    # NAME|DIR|what it is
    while IFS='|' read -r name dir what; do
        if make -C "$kit" --no-print-directory new-gauge NAME="$name" DIR="$dir" 2>>"$work/refused.log"; then
            fail "new-gauge took $what"
        fi
        [ "$dir" = "$gauge" ] || [ ! -e "$dir" ] || fail "new-gauge made a folder for $what"
    done <<CASES
Other|$gauge|a folder that holds a gauge
9lives|$work/my gauges/other|a NAME that starts with a digit
gauge_tools|$work/my gauges/other|the name of one of the build's targets
Other|$work/my gauges/semi;colon|a DIR with a character CMake keeps for itself
CASES
    cat "$work/refused.log"
    cmp -s "$gauge/readout.cpp" "$work/readout.kept" || fail "new-gauge changed a file of the folder"

    say "make (in the new folder)"
    in_gauge >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "make failed"; }
    cat "$work/make.log"
    [ -f "$gauge/dist/Orvane.gau" ] || fail "make built no dist/Orvane.gau"
    grep -q 'warning:' "$work/make.log" && fail "the new gauge builds with compiler warnings"

    say "make panelhost (in the new folder): the kit's, in the kit's build folder"
    # Not built yet: the kit's own make panelhost, into the kit's build folder, both paths quoted.
    in_gauge -n panelhost GAUGE_KIT_BUILD="$work/no build yet" >"$work/panelhost-dry.log" 2>&1 ||
        { cat "$work/panelhost-dry.log"; fail "make -n panelhost failed"; }
    cat "$work/panelhost-dry.log"
    grep -qF "make -C \"$kit\" panelhost BUILD_DIR=\"$work/no build yet\"" "$work/panelhost-dry.log" ||
        fail "make panelhost would not build the kit's panelhost in the kit's build folder"
    grep -F "cmake --build \"$work/no build yet\"" "$work/panelhost-dry.log" | grep -q -- '--target panelhost\( \|$\)' ||
        fail "the kit's make panelhost would not build the panelhost target there"
    # Built: nothing is made again.
    [ -f "$kit/build/host/panelhost.exe" ] || fail "no panelhost.exe in the kit's build folder to start from"
    cp "$kit/build/host/panelhost.exe" "$work/panelhost.kept"
    in_gauge panelhost >"$work/panelhost.log" 2>&1 || { cat "$work/panelhost.log"; fail "make panelhost failed"; }
    [ ! -s "$work/panelhost.log" ] || { cat "$work/panelhost.log"; fail "make panelhost did something with panelhost built"; }
    cmp -s "$kit/build/host/panelhost.exe" "$work/panelhost.kept" || fail "make panelhost changed a built panelhost.exe"
    no_wine_prefix
    sibling_untouched
    ;;
check)
    say "make check (in the new folder)"
    in_gauge check >"$work/check.log" 2>&1 || { cat "$work/check.log"; fail "Orvane.gau did not pass panelhost check"; }
    cat "$work/check.log"
    grep -q ' 0 with warnings, 0 failed' "$work/check.log" || fail "Orvane.gau passed panelhost check only with warnings"
    grep -q '^1 module: 1 passed, 0 failed' "$work/check.log" || fail "make check did not end with the modules passed and failed"

    say "make check with a second gauge in dist/, and a JUnit file"
    cp "$kit/dist/Quillet.gau" "$gauge/dist/"
    in_gauge check CHECK_OPTIONS="--only file --junit build/check.xml" >"$work/check-two.log" 2>&1 ||
        { cat "$work/check-two.log"; fail "make check of two gauges in dist/ failed"; }
    rm "$gauge/dist/Quillet.gau"
    cat "$work/check-two.log"
    grep -q '^2 modules: 2 passed, 0 failed' "$work/check-two.log" || fail "make check did not judge both gauges of dist/"
    [ "$(grep -c '<testsuite ' "$gauge/build/check.xml")" = 2 ] ||
        fail "the JUnit file of make check does not hold a suite for each gauge"

    say "make preview PREVIEW_SET=\"318=-4321 290=845\""
    out=$(in_gauge preview PREVIEW_SET="318=-4321 290=845") || fail "make preview failed"
    printf '%s\n' "$out"
    printf '%s\n' "$out" | grep -q 'preview.png: 360 x 120 after' || fail "the preview is not the 120 x 40 face at three times its size"
    printf '%s\n' "$out" | grep -q '"-4321"' || fail "the readout does not show -4321"
    [ -s "$gauge/build/preview.png" ] || fail "make preview wrote no build/preview.png"
    # Each value is a --set of its own: panelhost names the one that is no number.
    in_gauge preview PREVIEW_SET="318=1 290=oops" >/dev/null 2>"$work/oops.log" &&
        fail "make preview took 290=oops"
    grep -qF 'got `290=oops`' "$work/oops.log" || { cat "$work/oops.log"; fail "the second value did not reach panelhost on its own"; }

    say "make run"
    out=$(in_gauge run) || { printf '%s\n' "$out"; fail "make run failed"; }
    printf '%s\n' "$out"
    printf '%s\n' "$out" | grep -q 'expectations: 5 met, 0 failed' || fail "the starter scenario's expectations were not all met"
    printf '%s\n' "$out" | grep -qF "report: $gauge/build/run/report.html" || fail "make run did not say where the report is"
    [ -s "$gauge/build/run/report.html" ] || fail "make run wrote no report"
    cp "$gauge/scenario.txt" "$work/scenario.kept"
    echo 'expect Orvane 1 text "1235"' >>"$gauge/scenario.txt"
    in_gauge run >/dev/null 2>&1 && fail "make run passed a scenario with a false expectation"

    say "make approve: the false expectation becomes what the gauge showed"
    out=$(in_gauge approve) || { printf '%s\n' "$out"; fail "make approve failed"; }
    printf '%s\n' "$out" | grep -qF -- '-> expect Orvane 1 text "------"' ||
        { printf '%s\n' "$out"; fail "make approve did not name the line it changed"; }
    head -n "$(wc -l <"$work/scenario.kept")" "$gauge/scenario.txt" | cmp -s - "$work/scenario.kept" ||
        fail "make approve changed a line that held"
    [ "$(tail -n 1 "$gauge/scenario.txt")" = 'expect Orvane 1 text "------"' ] ||
        fail "make approve wrote $(tail -n 1 "$gauge/scenario.txt")"
    in_gauge run >/dev/null 2>&1 || fail "make run failed on the approved scenario"
    cp "$work/scenario.kept" "$gauge/scenario.txt"

    # Headless here (no display), so standard input drives the window and ends it.
    say "make live RECORD=build/session.txt"
    printf 'passes 2\nsnapshot shot\nquit\n' | in_gauge live RECORD=build/session.txt >"$work/live.log" 2>&1 ||
        { cat "$work/live.log"; fail "make live failed"; }
    [ -s "$gauge/build/live/shot.png" ] || { cat "$work/live.log"; fail "make live did not write its snapshot into build/live/"; }
    [ ! -e "$gauge/shot.png" ] || fail "make live wrote a snapshot among the gauge's sources"
    grep -q '^snapshot shot' "$gauge/build/session.txt" || fail "make live RECORD= did not record the session"

    say "make diff OLD=\"…/Orvane before.gau\": the build against a copy of itself"
    cp "$gauge/dist/Orvane.gau" "$work/Orvane before.gau"
    out=$(in_gauge diff OLD="$work/Orvane before.gau") || { printf '%s\n' "$out"; fail "make diff found a copy different"; }
    printf '%s\n' "$out" | tr -d '\r' | grep -qx '0 of 40001 inputs differ' ||
        { printf '%s\n' "$out"; fail "make diff did not sweep 318 from -20000 to 20000"; }
    [ -s "$gauge/build/diff/report.html" ] || fail "make diff wrote no build/diff/report.html"

    say "a readout that divides 64-bit numbers, linked with the compiler's helpers"
    cat >"$gauge/readout.cpp" <<'READOUT'
// The readout: the value times 3000000000, divided by 10000000, in 64 bits.
#include "gauge.h"

#include <windows.h>

#include "frame/x87_arithmetic.h"

namespace {

// volatile: the compiler cannot fold the division, so __divdi3 does it.
volatile int64_t divisor = 10000000;

}  // namespace

double HOST_CALL readoutText(double shownValue) {
    int64_t whole = 0;
    if (truncateToInt64(shownValue, &whole) && whole >= -300 && whole <= 3000)
        wsprintfA(readout.textBuffer, "%d", static_cast<int>(whole * 3000000000LL / divisor));
    else
        wsprintfA(readout.textBuffer, "------");
    return shownValue;
}
READOUT
    out=$(in_gauge preview PREVIEW_SET="318=1234" 2>&1) || { printf '%s\n' "$out"; fail "the 64-bit readout did not build and preview"; }
    printf '%s\n' "$out" | grep -v '^gmake\|^\[' || true
    i686-w64-mingw32-nm "$gauge/build/CMakeFiles/Orvane.dir/readout.cpp.obj" | grep -q ' U ___divdi3$' ||
        fail "the readout does not call __divdi3, so it does not test the helpers"
    printf '%s\n' "$out" | grep -q '"370200"' || fail "the 64-bit readout does not show 1234 x 3000000000 / 10000000"
    # It shows 300 times the value: make diff names each value but 0, and fails.
    in_gauge diff OLD="$work/Orvane before.gau" DIFF_VARY="318=-2..2" >"$work/diff.log" 2>&1 &&
        fail "make diff passed a readout that changed"
    tr -d '\r' <"$work/diff.log" | grep -e '^318=' -e ' inputs differ$' >"$work/diff.lines" || true
    printf '%s\n' '318=-2: Orvane 1 text "-2" → "-600"' '318=-1: Orvane 1 text "-1" → "-300"' \
        '318=1: Orvane 1 text "1" → "300"' '318=2: Orvane 1 text "2" → "600"' '4 of 5 inputs differ' |
        diff -u - "$work/diff.lines" || fail "make diff did not name exactly the four values that changed"

    say "a face from a PNG picture (303 x 93), as the folder's README says"
    cp "$kit/docs/screenshots/quillet.png" "$gauge/face.png"
    sed -i 's|^add_gauge_face(face.bmp SIZE .*|add_gauge_face(face.bmp PNG face.png)|' "$gauge/CMakeLists.txt"
    grep -q '^add_gauge_face(face.bmp PNG face.png)' "$gauge/CMakeLists.txt" || fail "the face line was not found"
    out=$(in_gauge preview) || fail "make preview with a PNG face failed"
    printf '%s\n' "$out"
    printf '%s\n' "$out" | grep -q 'preview.png: 909 x 279 after' || fail "the preview does not have the picture's size"

    no_wine_prefix
    sibling_untouched
    echo "after make, check, preview and run: build/ $(du -sh "$gauge/build" | cut -f1), the folder $(du -sh "$gauge" | cut -f1)"

    say "make clean (in the new folder)"
    in_gauge clean
    sources=$(ls -A "$kit/kit/template" | sort | tr '\n' ' ')
    left=$(ls -A "$gauge" | grep -vx face.png | sort | tr '\n' ' ')
    [ "$left" = "$sources" ] || fail "after make clean the folder holds \"$left\", not its sources \"$sources\""
    sibling_untouched
    say "the new gauge passes"
    ;;
*)
    echo "usage: new_gauge_test.sh build WORK_DIR | check WORK_DIR" >&2
    exit 2
    ;;
esac
