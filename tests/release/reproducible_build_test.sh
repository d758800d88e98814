#!/bin/sh
# The same sources give the same modules and the same pilots' archive from
# another folder, later:
#
#   reproducible_build_test.sh SOURCE_DIR WORK BUILD_TYPE WINEPREFIX QUILLET.gau BRENLOW.gau PILOT.zip
#
# Copies the sources as the build sees them (the tracked files and any new
# ones git does not ignore) to a folder of another name and depth in WORK,
# builds just the modules and the pilots' archive there, with its own build
# and output folders, and compares them byte for byte with this build's. Its
# generators run in WINEPREFIX, this build's prefix, so no prefix is made.
set -eu

source_dir=$1
work=$2
build_type=$3
wineprefix=$4
quillet=$5
brenlow=$6
pilot_archive=$7

fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }
# As from a fresh shell: nothing of the make that started the tests reaches this build.
unset MAKEFLAGS MFLAGS MAKELEVEL

copy=$work/another/checkout-of-the-gauges
rm -rf "$work"
sh "$(dirname "$0")/../copy_sources.sh" "$source_dir" "$copy"

cmake -S "$copy" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE="$build_type" -DGAUGE_BUILD_TESTS=OFF -DGAUGE_OUTPUT_DIR="$work/dist" \
    -DGAUGE_WINEPREFIX="$wineprefix" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log" >&2; fail "the copy does not configure"; }
cmake --build "$work/build" -j"${JOBS:-2}" --target pilot_archive >"$work/build.log" 2>&1 \
    || { tail -n 40 "$work/build.log" >&2; fail "the copy does not build"; }

same=yes
for built in "$quillet" "$brenlow" "$pilot_archive"; do
    name=$(basename "$built")
    if cmp -s "$built" "$work/dist/$name"; then
        echo "same: $name"
    else
        echo "DIFFERENT: $name, $(cmp -l "$built" "$work/dist/$name" 2>/dev/null | wc -l) bytes differ" \
            "($(wc -c <"$built") and $(wc -c <"$work/dist/$name") bytes)" >&2
        same=no
    fi
done
[ "$same" = yes ] || fail "the copy in $copy built other files than $source_dir"
rm -rf "$work"
echo "ok"
