#!/bin/sh
# Runs the input fuzzers (tests/fuzz) side by side, each on a corpus seeded
# with the repository's own files, and says how each went.
#
#   run_fuzzers.sh [--short] ROOT BUILD FUZZ_DIR LANE [LANE ...]
#
# Each LANE runs its fuzzers one after another, as NAME=SECONDS words
# ("module_image=10 scenario_file=4"); the lanes run at the same time, one a
# core. What a fuzzer finds is kept in FUZZ_DIR/corpus-NAME (the wave
# parser's in FUZZ_DIR/corpus), the committed seeds stay as they are, and a
# crash is saved in FUZZ_DIR and fails the run; a fuzzer not built ends it
# with 77 before any runs. --short (make test's run) starts each from its
# seeds alone, in a folder of its own emptied first: libFuzzer reads its
# whole corpus before the clock starts, and what longer runs gathered would
# make a short one long.
set -u
short=no
[ "$1" = --short ] && short=yes && shift
root=$1 build=$2 fuzz_dir=$3
shift 3

# seeds NAME: the folder of committed seeds and the repository's own files for NAME's fuzzer.
seeds() {
    seed_dir=$fuzz_dir/seeds-$1
    rm -rf "$seed_dir" && mkdir -p "$seed_dir"
    case $1 in
        wave_parser)
            cp "$build/gear_lights/gear_warning.wav" "$seed_dir/" ;;
        module_image)
            for module in "$root"/dist/*.gau "$build"/floor/*.gau "$build"/tests/check/fixtures/*.gau \
                          "$build"/tests/panelhost/*.gau; do
                [ -f "$module" ] && cp "$module" "$seed_dir/"
            done ;;
        panel_file)
            cp "$root"/scenarios/*.cfg "$root"/tests/panelhost/*.cfg "$seed_dir/" ;;
        scenario_file)
            for scenario in "$root"/scenarios/*.txt "$root"/tests/panelhost/*.txt "$root"/tests/report_in_browser/*.txt; do
                [ "$(basename "$scenario")" = CMakeLists.txt ] || cp "$scenario" "$seed_dir/"
            done
            cp "$root/kit/template/scenario.txt" "$seed_dir/template_scenario.txt" ;;
        face_png)
            cp "$root"/docs/screenshots/*.png "$seed_dir/" ;;
    esac
    echo "$seed_dir"
}

# fuzz NAME SECONDS: one fuzzer's run, its log in FUZZ_DIR/NAME.log, with
# its words and the longest input worth trying (and, for the wave parser,
# the committed seeds as a corpus of their own).
fuzz() {
    name=$1 seconds=$2
    corpus=$fuzz_dir/corpus-$name
    case $name in
        wave_parser) corpus=$fuzz_dir/corpus
                     set -- "-dict=$root/tests/fuzz/wave.dict" "$root/tests/fuzz/corpus" ;;
        module_image) set -- "-dict=$root/tests/fuzz/module.dict" -max_len=131072 ;;
        panel_file) set -- "-dict=$root/tests/fuzz/panel.dict" ;;
        scenario_file) set -- "-dict=$root/tests/fuzz/scenario.dict" ;;
        face_png) set -- -max_len=16384 ;;
    esac
    if [ $short = yes ]; then
        corpus=$fuzz_dir/short-$name
        rm -rf "$corpus"
    fi
    mkdir -p "$corpus"
    seed_dir=$(seeds "$name")
    "$fuzz_dir/${name}_fuzz" -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
        "-artifact_prefix=$fuzz_dir/$name-" "$corpus" "$seed_dir" "$@" >"$fuzz_dir/$name.log" 2>&1
}

# A fuzzer not built yet (make fuzz-build) is no finding: 77, CTest's word for skipped.
for lane in "$@"; do
    for job in $lane; do
        [ -x "$fuzz_dir/${job%%=*}_fuzz" ] ||
            { echo "the fuzzer ${job%%=*}_fuzz is not built in $fuzz_dir: make fuzz-build makes it"; exit 77; }
    done
done

# No log of an earlier run may stand for this one.
for lane in "$@"; do
    for job in $lane; do rm -f "$fuzz_dir/${job%%=*}.log"; done
done

lanes=0
for lane in "$@"; do
    (
        for job in $lane; do
            fuzz "${job%%=*}" "${job#*=}" || exit 1
        done
    ) &
    lanes=$((lanes + 1))
    eval "lane_$lanes=$!"
done

status=0
i=1
while [ $i -le $lanes ]; do
    eval "wait \$lane_$i" || status=1
    i=$((i + 1))
done
for lane in "$@"; do
    for job in $lane; do
        name=${job%%=*}
        log=$fuzz_dir/$name.log
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        if grep -q '^Done ' "$log"; then
            echo "fuzzed $name for ${job#*=} s: ${runs:-?} runs, ${speed:-?} a second (log: $log)"
        else
            echo "fuzzing $name FAILED (log: $log):"
            tail -n 60 "$log"
            status=1
        fi
    done
done
exit $status
