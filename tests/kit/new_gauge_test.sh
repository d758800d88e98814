#!/bin/sh
# What a new user does with the gauge kit, from a copy of the repository:
#
#   new_gauge_test.sh build SOURCE_DIR WORK_DIR
#       copies the repository's tracked files into WORK_DIR/repository, runs
#       make new-gauge NAME=Altwin DIR=WORK_DIR/Altwin there, then make and
#       make panelhost in the new folder (what make check builds first);
#   new_gauge_test.sh check WORK_DIR
#       make check (no check may even warn) and make preview in the folder, then the face swapped for a
#       PNG picture as its README says, rebuilt and drawn again.
#
# Two steps, so that only the second holds the panel window that the tests
# which open one take turns with.
set -eu

step=$1
# As from a fresh shell: nothing of the make that started the tests (its
# options, variables given on its command line, its job server) reaches the
# user's make.
unset MAKEFLAGS MFLAGS MAKELEVEL
JOBS=${JOBS:-2}
export JOBS

say() { printf '\n=== %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

# Waits for the Wine servers of the test's two prefixes (the gauge build's,
# where the face tool runs, and the copy's, where panelhost runs) to end: so
# the test leaves nothing running, and so each run starts a server of its own
# rather than meet the last one's while it shuts down.
settle_wine() {
    for prefix in "$1/Altwin/build/wineprefix" "$1/repository/build/wineprefix"; do
        if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -w 2>/dev/null || true; fi
    done
}

case "$step" in
build)
    source_dir=$2
    work=$3
    rm -rf "$work"
    mkdir -p "$work/repository"
    say "copying the repository's tracked files"
    if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z | xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh \
            | tar --null -T - -cf -) | tar -xf - -C "$work/repository"
    else
        tar -C "$source_dir" --exclude=./build --exclude=./dist -cf - . | tar -xf - -C "$work/repository"
    fi

    say "make new-gauge NAME=Altwin DIR=$work/Altwin"
    make -C "$work/repository" --no-print-directory new-gauge NAME=Altwin DIR="$work/Altwin"
    for file in Makefile CMakeLists.txt README.md gauge_records.cpp; do
        [ -f "$work/Altwin/$file" ] || fail "new-gauge made no $file"
    done
    grep -q '@NAME@\|@GAUGE_KIT_DIR@' "$work/Altwin"/* && fail "placeholders left in the new folder"

    say "make new-gauge again into the same folder: refused, nothing overwritten"
    echo "// the user's own work" >>"$work/Altwin/readout.cpp"
    cp "$work/Altwin/readout.cpp" "$work/readout.kept"
    if make -C "$work/repository" --no-print-directory new-gauge NAME=Other DIR="$work/Altwin"; then
        fail "new-gauge wrote into a folder that holds a gauge"
    fi
    cmp -s "$work/Altwin/readout.cpp" "$work/readout.kept" || fail "new-gauge changed a file of the folder"
    make -C "$work/repository" --no-print-directory new-gauge NAME=9lives DIR="$work/other" 2>/dev/null &&
        fail "new-gauge took a NAME that starts with a digit"
    [ ! -e "$work/other" ] || fail "new-gauge made a folder for a NAME it refused"

    say "make (in the new folder)"
    make -C "$work/Altwin" --no-print-directory >"$work/make.log" 2>&1 || { cat "$work/make.log"; fail "make failed"; }
    cat "$work/make.log"
    [ -f "$work/Altwin/dist/Altwin.gau" ] || fail "make built no dist/Altwin.gau"
    grep -q 'warning:' "$work/make.log" && fail "the new gauge builds with compiler warnings"
    say "make panelhost (in the new folder)"
    make -C "$work/Altwin" --no-print-directory panelhost
    settle_wine "$work"
    ;;
check)
    work=$2
    trap 'settle_wine "$work"' EXIT
    say "make check (in the new folder)"
    make -C "$work/Altwin" --no-print-directory check >"$work/check.log" 2>&1 ||
        { cat "$work/check.log"; fail "Altwin.gau did not pass panelhost check"; }
    cat "$work/check.log"
    grep -q ' 0 with warnings, 0 failed' "$work/check.log" || fail "Altwin.gau passed panelhost check only with warnings"
    settle_wine "$work"

    say "make preview PREVIEW_VALUE=-4321"
    out=$(make -C "$work/Altwin" --no-print-directory preview PREVIEW_VALUE=-4321) || fail "make preview failed"
    printf '%s\n' "$out"
    printf '%s\n' "$out" | grep -q 'preview.png: 360 x 120 after' || fail "the preview is not the 120 x 40 face at three times its size"
    printf '%s\n' "$out" | grep -q '"-4321"' || fail "the readout does not show -4321"
    [ -s "$work/Altwin/build/preview.png" ] || fail "make preview wrote no build/preview.png"
    settle_wine "$work"

    say "a face from a PNG picture (303 x 93), as the folder's README says"
    cp "$work/repository/docs/screenshots/quillet.png" "$work/Altwin/face.png"
    sed -i 's|^add_gauge_face(face.bmp SIZE .*|add_gauge_face(face.bmp PNG face.png)|' "$work/Altwin/CMakeLists.txt"
    grep -q '^add_gauge_face(face.bmp PNG face.png)' "$work/Altwin/CMakeLists.txt" || fail "the face line was not found"
    out=$(make -C "$work/Altwin" --no-print-directory preview) || fail "make preview with a PNG face failed"
    printf '%s\n' "$out"
    printf '%s\n' "$out" | grep -q 'preview.png: 909 x 279 after' || fail "the preview does not have the picture's size"
    say "the new gauge passes"
    ;;
*)
    echo "usage: new_gauge_test.sh build SOURCE_DIR WORK_DIR | check WORK_DIR" >&2
    exit 2
    ;;
esac
