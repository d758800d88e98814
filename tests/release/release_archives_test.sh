#!/bin/sh
# The two release archives as their users meet them:
#
#   release_archives_test.sh PILOT.zip MAKER.zip QUILLET.gau BRENLOW.gau VERSION OBJDUMP RUN_UNDER_WINE WORK
#
# Both are unpacked side by side into WORK, as the gauge makers' README has
# them. The pilots' holds exactly the modules of the build, the install text
# and checksums that sha256sum accepts; the makers' holds a panelhost.exe
# without symbols that, started from its own folder in a Wine prefix made
# for this test alone (nothing of the build's prefix or the launcher, as on
# Windows), answers --version, checks the pilots' Quillet.gau with no check
# failed and runs the example scenario on the pilots' modules.
set -eu

pilot_archive=$1
maker_archive=$2
quillet=$3
brenlow=$4
version=$5
objdump=$6
run_under_wine=$7
work=$8

fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

pilot=Brenlow-Quillet-$version
maker=panelhost-$version-windows
prefix=$work/wineprefix
# The prefix's Wine server is waited for, so the test leaves nothing running.
settle_wine() { if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -w 2>/dev/null || true; fi; }
trap settle_wine EXIT

[ "$(basename "$pilot_archive")" = "$pilot.zip" ] || fail "the pilots' archive is named $(basename "$pilot_archive"), not $pilot.zip"
[ "$(basename "$maker_archive")" = "$maker.zip" ] || fail "the makers' archive is named $(basename "$maker_archive"), not $maker.zip"

rm -rf "$work"
mkdir -p "$work"

# Every member in its place and order, and dated as the build dates them.
expect_members() {
    archive=$1
    shift
    printf '%s\n' "$@" >"$work/expected-members"
    unzip -Z1 "$archive" >"$work/members" || fail "unzip cannot list $archive"
    diff "$work/expected-members" "$work/members" >&2 || fail "$archive does not hold the members above, in that order"
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        dates=$(unzip -Z -T "$archive" | awk '$1 ~ /^-/ { print $7 }' | sort -u)
        [ "$dates" = "19800101.000000" ] || fail "$archive has members dated $dates, not 1980-01-01 00:00"
    fi
}
expect_members "$pilot_archive" "$pilot/Quillet.gau" "$pilot/Brenlow.gau" "$pilot/INSTALL.txt" "$pilot/SHA256SUMS"
expect_members "$maker_archive" "$maker/panelhost.exe" "$maker/README.txt" "$maker/docs/records.md" \
    "$maker/scenarios/both_gauges.cfg" \
    "$maker/scenarios/both_gauges.txt" "$maker/scenarios/gear_cycle.txt" "$maker/scenarios/trim_sweep.txt" \
    "$maker/scenarios/quillet_live_steps.txt"
unzip -q "$pilot_archive" -d "$work" || fail "unzip cannot unpack $pilot_archive"
unzip -q "$maker_archive" -d "$work" || fail "unzip cannot unpack $maker_archive"

echo "== the pilots' archive"
cmp "$quillet" "$work/$pilot/Quillet.gau" || fail "the archive's Quillet.gau is not the build's"
cmp "$brenlow" "$work/$pilot/Brenlow.gau" || fail "the archive's Brenlow.gau is not the build's"
(cd "$work/$pilot" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
for needed in 'gauge00=Brenlow!Brenlow, 10, 10' 'gauge01=Quillet!Tavrin, 150, 10' 'Gauges folder' \
    '318' '331' '332' '333' '334' '  60'; do
    grep -qF "$needed" "$work/$pilot/INSTALL.txt" || fail "INSTALL.txt does not say \"$needed\""
done
# Written for Windows' editors: every line ends CR LF.
awk '!/\r$/ { print FILENAME ":" FNR ": no CR LF"; bad = 1 } END { exit bad }' "$work/$pilot/INSTALL.txt" \
    "$work/$maker/README.txt" >&2 || fail "the texts for Windows have lines that do not end CR LF"

echo "== the gauge makers' archive"
"$objdump" -t "$work/$maker/panelhost.exe" | grep -qx 'no symbols' || fail "panelhost.exe keeps its symbols"
# What check's findings send a gauge maker to read, the archive holds; and no
# finding sends them to a README, which it holds only as panelhost's own.
cited=$(strings "$work/$maker/panelhost.exe" | grep -o 'docs/[A-Za-z0-9_./-]*\.md' | sort -u)
[ -n "$cited" ] || fail "panelhost.exe cites no page of docs/, which its findings do"
for page in $cited; do
    [ -f "$work/$maker/$page" ] || fail "panelhost.exe cites $page, which the makers' archive lacks"
done
strings "$work/$maker/panelhost.exe" | grep -q 'the README' && fail "panelhost.exe cites \"the README\""
cd "$work/$maker"
"$run_under_wine" "$prefix" panelhost.exe --version >"$work/version" || fail "panelhost --version exits $?"
cat "$work/version"
grep -q "^panelhost $version, built from " "$work/version" || fail "panelhost --version does not name version $version"

status=0
"$run_under_wine" "$prefix" panelhost.exe check "..\\$pilot\\Quillet.gau" >"$work/check.txt" 2>&1 || status=$?
tail -n 1 "$work/check.txt"
[ "$status" = 0 ] || { cat "$work/check.txt" >&2; fail "panelhost check ..\\$pilot\\Quillet.gau exits $status"; }

status=0
"$run_under_wine" "$prefix" panelhost.exe run scenarios\\both_gauges.txt --modules "..\\$pilot" --unpaced \
    --out "..\\both-gauges" >"$work/run.txt" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/run.txt" >&2; fail "panelhost run scenarios\\both_gauges.txt exits $status"; }
[ -s "$work/both-gauges/report.html" ] || fail "the scenario wrote no report"

settle_wine
rm -rf "$prefix"
echo "ok"
