#!/bin/sh
# panelhost diff as a user runs it, under Wine with its sound captured: a
# module against a copy of itself (and against its own file) over a full
# sweep, two builds of the lamp fixture whose threshold moved from 400 to 403,
# two panels with two varied variables, a report, and the refusals.
#
#   diff_test.sh SOURCE_DIR WINE_PREFIX PANELHOST QUILLET BRENLOW LAMP_AT_400 LAMP_AT_403 SCRATCH
set -eu
source_dir=$1 prefix=$2 panelhost=$3 quillet=$4 brenlow=$5 lamp400=$6 lamp403=$7 scratch=$8

fail() {
    echo "FAILED: $*" >&2
    [ -f "$scratch/out" ] && { echo "--- standard output"; cat "$scratch/out"; echo "--- standard error"; cat "$scratch/err"; } >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/copy" "$scratch/old" "$scratch/new"
cd "$scratch"

# diff STATUS ARGS...: panelhost diff with these arguments ends with STATUS;
# what it printed, its lines ended as on Linux, is in out and err.
diff_ends() {
    want=$1; shift
    status=0
    sh "$source_dir/host/preview/with-sound-capture.sh" "$source_dir/cmake/run-under-wine.sh" "$prefix" \
        "$panelhost" diff "$@" >"$scratch/out.raw" 2>"$scratch/err.raw" || status=$?
    tr -d '\r' <"$scratch/out.raw" >"$scratch/out"
    tr -d '\r' <"$scratch/err.raw" >"$scratch/err"
    [ "$status" = "$want" ] || fail "panelhost diff $* ended with $status, not $want"
}

# differences EXPECTED: the lines that name inputs (all but the timing, the
# count and the report's path) are exactly these.
differences() {
    grep -v -e '^both builds ran ' -e ' inputs differ$' -e '^report: ' "$scratch/out" >"$scratch/lines" || true
    printf '%s' "$1" | diff -u - "$scratch/lines" >&2 || fail "not the differing inputs expected"
}

counted() {  # LINE: the count line is exactly this
    grep -qx -- "$1" "$scratch/out" || fail "no line \"$1\""
}

# A module against a copy of itself, and against its own file (each build is
# loaded from a copy of its own, so the two never share records), over a full
# sweep of each variable it reads: nothing differs.
cp "$quillet" "$scratch/copy/Quillet.gau"
diff_ends 0 "$quillet" "$scratch/copy/Quillet.gau" --vary 318=-20000..20000
differences ""
counted "0 of 40001 inputs differ"
# The gear: each leg with the handle down, then the handle with the warning
# input on (the warning sounds every 28th pass, so sounds are compared too).
for leg in 332 333 334; do
    diff_ends 0 "$brenlow" "$brenlow" --vary $leg=-20000..20000 --set 331=16383
    counted "0 of 40001 inputs differ"
done
diff_ends 0 "$brenlow" "$brenlow" --vary 331=-20000..20000 --set 60=1 --set 332=8000
counted "0 of 40001 inputs differ"
diff_ends 0 "$brenlow" "$brenlow" --vary 60=-20000..20000
counted "0 of 40001 inputs differ"

# The lamp's threshold moved from 400 to 403: at 400 the old build comes on
# (and chimes) and the new does not, up to 402; at 403 the new one chimes.
diff_ends 6 "$lamp400" "$lamp403" --vary 500=-20000..20000 --out "$scratch/lamp-report"
differences '500=400: Fixture 1 text "on" → "off"; Fixture 1 colour red → green; click on region record 2 of Fixture: event 0x00011000 1 → event 0x00011000 0; Fixture sound: plays → quiet
500=401..402: Fixture 1 text "on" → "off"; Fixture 1 colour red → green; click on region record 2 of Fixture: event 0x00011000 1 → event 0x00011000 0
500=403: Fixture sound: quiet → plays
'
counted "4 of 40001 inputs differ"
report=$scratch/lamp-report/report.html
[ -f "$report" ] || fail "no report.html"
# The lamp's one text element against 500, and both pictures at each of the three first differences.
[ "$(grep -c '<svg ' "$report")" = 1 ] || fail "the report does not plot Fixture 1 against 500 once"
[ "$(grep -o 'src="data:image/png;base64,' "$report" | wc -l)" = 6 ] || fail "the report does not hold two pictures at each of three differences"
grep -q '<strong>4 of 40001 inputs differ</strong>' "$report" || fail "the report does not give the count"

# Two panels, the readout beside the lamp, with two variables: the readout
# alike, the lamp's runs found again at each trim value, which is varied outermost.
cp "$quillet" "$lamp400" "$scratch/old/"
cp "$quillet" "$lamp403" "$scratch/new/"
for build in old new; do
    printf '[Window00]\ngauge00=Quillet!Tavrin, 0, 0\ngauge01=Lamp!Fixture, 110, 0\n' >"$scratch/$build/panel.cfg"
done
diff_ends 6 "$scratch/old/panel.cfg" "$scratch/new/panel.cfg" --vary 318=0..216/216 --vary 500=399..404
differences '318=0, 500=400: Fixture 1 text "on" → "off"; Fixture 1 colour red → green; click on region record 2 of Fixture: event 0x00011000 1 → event 0x00011000 0; Fixture sound: plays → quiet
318=0, 500=401..402: Fixture 1 text "on" → "off"; Fixture 1 colour red → green; click on region record 2 of Fixture: event 0x00011000 1 → event 0x00011000 0
318=0, 500=403: Fixture sound: quiet → plays
318=216, 500=400: Fixture 1 text "on" → "off"; Fixture 1 colour red → green; click on region record 2 of Fixture: event 0x00011000 1 → event 0x00011000 0; Fixture sound: plays → quiet
318=216, 500=401..402: Fixture 1 text "on" → "off"; Fixture 1 colour red → green; click on region record 2 of Fixture: event 0x00011000 1 → event 0x00011000 0
318=216, 500=403: Fixture sound: quiet → plays
'
counted "8 of 12 inputs differ"

# Refusals: too many combinations (named, before anything loads), a build that is no module.
diff_ends 2 "$quillet" "$quillet" --vary 318=-20000..20000 --vary 332=-20000..20000
grep -q "^panelhost diff: the varied values make 1600080001 combinations, more than the 1000000 one diff runs" \
    "$scratch/err" || fail "too many combinations are not named"
# 0.3 / 0.1 is 2.9999999999999996 in doubles, yet 0, 0.1, 0.2 and 0.3 are four values.
diff_ends 0 "$quillet" "$quillet" --vary 318=0..0.3/0.1
counted "0 of 4 inputs differ"
diff_ends 4 "$quillet" "$scratch/no-such.gau"
grep -q "no-such.gau" "$scratch/err" || fail "the missing module is not named"
echo "diff: full sweeps alike, the moved threshold's 4 inputs, two panels, the report and the refusals as expected"
