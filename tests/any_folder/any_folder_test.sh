#!/bin/sh
# The project in a folder whose path holds blanks and non-ASCII letters, as a
# user keeps it, beside a folder named like the path's first word, which
# nothing may touch:
#
#   WORK/My Gauges/brenløw quillet    a copy of the repository's sources
#   WORK/My/keep.txt                  the sibling
#
#   any_folder_test.sh build SOURCE_DIR WORK_DIR WINEPREFIX PANELHOST_EXE
#       copies the files, then make gauges in the copy. Its build runs no
#       Windows program, so it makes no Wine prefix; ./panelhost will run in
#       WINEPREFIX (the main build's, named as the copy's GAUGE_WINEPREFIX), so
#       the tests make none either. PANELHOST_EXE (the main build's, from the
#       same sources) goes where the copy's make panelhost would put it, so
#       ./panelhost starts a program whose path holds blanks and non-ASCII
#       letters, and the kit's make panelhost finds it built.
#   any_folder_test.sh preview WORK_DIR
#       ./panelhost preview and run in the copy, into folders with blanks;
#   any_folder_test.sh clean WORK_DIR
#       make clean in the copy: a BUILD_DIR that is no build folder is
#       refused, then the build folder, the modules and the release
#       archives go and nothing else. The pilots' archive is built for it;
#       the makers' archive would compile panelhost in the copy.
set -eu

step=$1
# As from a fresh shell: nothing of the make that started the tests reaches this one.
unset MAKEFLAGS MFLAGS MAKELEVEL
JOBS=${JOBS:-2}
export JOBS

say() { printf '\n=== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

# The sibling holds its one file, as it was made.
sibling_untouched() {
    [ "$(ls -A "$work/My")" = keep.txt ] && [ "$(cat "$work/My/keep.txt")" = "not the build's" ] ||
        fail "the sibling folder $work/My was changed: $(ls -A "$work/My" | tr '\n' ' ')"
}

# No Wine prefix anywhere under WORK: no prefix folder, no Wine registry.
no_wine_prefix() {
    found=$(find "$work" \( -name 'wineprefix*' -o -name system.reg -o -name drive_c \) -print | head -n 5)
    [ -z "$found" ] || fail "a Wine prefix was made in the work folder: $found"
}

case "$step" in
build)
    source_dir=$2 work=$3 prefix=$4 panelhost_exe=$5
    copy="$work/My Gauges/brenløw quillet"
    rm -rf "$work"
    mkdir -p "$copy" "$work/My"
    echo "not the build's" >"$work/My/keep.txt"
    say "copying the repository's sources into $copy"
    sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$copy"

    say "make gauges (in the copy)"
    start=$(date +%s)
    make -C "$copy" --no-print-directory gauges JOBS="$JOBS" >"$work/gauges.log" 2>&1 ||
        { cat "$work/gauges.log"; fail "make gauges failed in $copy"; }
    echo "built in $(($(date +%s) - start)) s"
    for module in Quillet Brenlow; do
        [ -f "$copy/dist/$module.gau" ] || fail "make gauges built no dist/$module.gau in the copy"
    done
    no_wine_prefix
    sibling_untouched
    # Where the copy's panelhost will run.
    cmake "-DGAUGE_WINEPREFIX=$prefix" "$copy/build" >/dev/null
    mkdir -p "$copy/build/host"
    cp "$panelhost_exe" "$copy/build/host/panelhost.exe"
    ;;
preview)
    work=$2
    copy="$work/My Gauges/brenløw quillet"
    out="$work/My Gauges/pictures and reports"
    rm -rf "$out"
    mkdir -p "$out"
    say "./panelhost preview (in the copy)"
    printed=$(cd "$copy" && ./panelhost preview dist/Quillet.gau --set 318=2816 --out "$out/trim ø.png") ||
        fail "./panelhost preview failed in $copy: $printed"
    printf '%s\n' "$printed"
    printf '%s\n' "$printed" | grep -q 'Tavrin: " 14" green' || fail "the preview does not show the trim readout's \" 14\""
    [ -s "$out/trim ø.png" ] || fail "the preview wrote no $out/trim ø.png"

    say "./panelhost run (from the copy's scenarios folder)"
    printed=$(cd "$copy/scenarios" && ../panelhost run trim_sweep.txt --modules ../dist --out "$out/trim sweep") ||
        fail "./panelhost run failed in $copy: $printed"
    printf '%s\n' "$printed"
    printf '%s\n' "$printed" | grep -q 'expectations: 9 met, 0 failed' || fail "the trim sweep's expectations were not all met"
    printf '%s\n' "$printed" | grep -qF "report: $out/trim sweep/report.html" || fail "run did not name its report"
    [ -s "$out/trim sweep/report.html" ] || fail "run wrote no report.html"
    no_wine_prefix
    sibling_untouched
    ;;
clean)
    work=$2
    copy="$work/My Gauges/brenløw quillet"
    say "make clean with a BUILD_DIR that is no build folder: refused"
    built=no
    [ -f "$copy/dist/Quillet.gau" ] && built=yes
    if make -C "$copy" --no-print-directory clean BUILD_DIR="$work/My" 2>"$work/refused.log"; then
        fail "make clean took $work/My for a build folder"
    fi
    cat "$work/refused.log"
    grep -q 'is not a build folder' "$work/refused.log" || fail "make clean did not say why it refused"
    sibling_untouched
    [ $built = no ] || [ -f "$copy/dist/Quillet.gau" ] || fail "the refused make clean removed a module all the same"

    say "the pilots' archive (in the copy), for make clean to remove"
    cmake --build "$copy/build" --target pilot_archive >"$work/release.log" 2>&1 ||
        { cat "$work/release.log"; fail "the pilots' archive was not built in $copy"; }
    archives=$(cd "$copy/dist" && ls -- *.zip | tr '\n' ' ')
    [ "$archives" != "" ] || fail "make release wrote no archive into dist/"

    say "make clean (in the copy)"
    echo "the user's own file" >"$copy/dist/notes.txt"
    make -C "$copy" --no-print-directory clean
    [ ! -e "$copy/build" ] || fail "make clean left the build folder"
    [ ! -e "$copy/dist/Quillet.gau" ] && [ ! -e "$copy/dist/Brenlow.gau" ] || fail "make clean left a module"
    [ "$(ls -A "$copy/dist")" = notes.txt ] || fail "make clean removed a file of dist/ it did not make"
    [ -f "$copy/Makefile" ] && [ -f "$copy/frame/panel_records.h" ] || fail "make clean removed sources"
    sibling_untouched
    for entry in "$work/My Gauges"/* "$work/My Gauges"/.[!.]*; do
        case "${entry##*/}" in "brenløw quillet"|"pictures and reports"|".[!.]*") ;;
            *) fail "something was written beside the copy: $entry" ;;
        esac
    done
    say "the project builds, previews, runs and cleans in a folder with blanks and non-ASCII letters"
    ;;
*)
    echo "usage: any_folder_test.sh build SOURCE_DIR WORK_DIR WINEPREFIX PANELHOST_EXE | preview WORK_DIR | clean WORK_DIR" >&2
    exit 2
    ;;
esac
