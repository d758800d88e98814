#!/bin/sh
# The names make new-gauge refuses, each with words that say why, writing
# nothing: letters outside ASCII (in a UTF-8 locale, where a range such as
# A-Z may take them in), the names of the modules and gauges the repository
# ships, in any case, and the name of a gauge made beside the new folder.
#
#   gauge_names_test.sh REPOSITORY WORK_DIR
set -eu

repository=$1
work=$2
script="$repository/kit/new-gauge.sh"
fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/gauges"
# A gauge made before, whose name a second one may not take.
sh "$script" Altimo "$work/gauges/Altimo" >/dev/null || fail "new-gauge refused Altimo in an empty folder"
export LC_ALL=C.UTF-8

# NAME|DIR|words new-gauge says
while IFS='|' read -r name dir words; do
    if sh "$script" "$name" "$work/$dir" 2>"$work/said.txt" >/dev/null; then
        fail "new-gauge took NAME=$name DIR=$dir"
    fi
    grep -qF -- "$words" "$work/said.txt" || { cat "$work/said.txt"; fail "NAME=$name: it did not say: $words"; }
    [ ! -e "$work/$dir" ] || [ "$dir" = gauges/Altimo ] || fail "new-gauge made $dir for NAME=$name"
done <<CASES
Altimètre|gauges/new|NAME must be ASCII letters, digits or _ only (A to Z, a to z, 0 to 9), not "Altimètre", which holds a letter outside ASCII
Éclair|gauges/new|which holds a letter outside ASCII
9lives|gauges/new|NAME must be an ASCII letter (A to Z, a to z) then up to 31 ASCII letters, digits or _, not "9lives"
Quillet|gauges/new|"Quillet" is the name of the module Quillet.gau, which this repository ships
brenlow|gauges/new|"brenlow" is the name of the module Brenlow.gau, which this repository ships
TAVRIN|gauges/new|"TAVRIN" is the name of a gauge of Quillet.gau, which this repository ships
altimo|gauges/new|the gauge Altimo is already in $work/gauges/Altimo, beside $work/gauges/new
Other|gauges/Altimo|$work/gauges/Altimo already holds the gauge Altimo
CASES

# And a name of another gauge beside it is fine.
sh "$script" Altimo2 "$work/gauges/Altimo2" >/dev/null || fail "new-gauge refused Altimo2 beside Altimo"
echo "gauge names: every refusal said why and wrote nothing"
