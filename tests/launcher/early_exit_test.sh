#!/bin/sh
# panelhost ending right after it refuses an input, again and again while
# every core is kept busy: a process that ends while Wine still starts one of
# its threads has died of a segmentation fault there (exit 139). Every run
# must end with the refusal's own exit code.
#
#   early_exit_test.sh ROOT BUILD MODULES_DIR SCRATCH [RUNS]
set -u
root=$1 build=$2 modules=$3 scratch=$4 runs=${5:-20}
rm -rf "$scratch"
mkdir -p "$scratch"
export PANELHOST_BUILD="$build"
printf 'gauge Quillet\nset 318\n' >"$scratch/malformed.txt"

busy=""
trap 'kill $busy 2>/dev/null' EXIT
for core in $(seq $(($(nproc) * 2))); do
    (while :; do :; done) &
    busy="$busy $!"
done

passed=0 failed=0
# refused WHAT EXIT COMMAND...: RUNS runs of COMMAND, each ending with EXIT.
refused() {
    what=$1 want=$2
    shift 2
    bad=""
    run=1
    while [ "$run" -le "$runs" ]; do
        "$@" >/dev/null 2>"$scratch/stderr" </dev/null
        got=$?
        [ "$got" = "$want" ] || bad="$bad run $run: exit $got;"
        run=$((run + 1))
    done
    if [ -z "$bad" ]; then
        passed=$((passed + 1))
        echo "ok   $what: exit $want in all $runs runs"
    else
        failed=$((failed + 1))
        echo "FAIL $what (wanted exit $want every time):$bad"
        sed 's/^/    /' "$scratch/stderr"
    fi
}

# --no-sandbox: in the build's shared Wine session, where the crash was met; a
# confined run starts a Wine server of its own each time, which only slows
# sixty runs on a busy machine (the sandbox's own tests run it confined).
refused "run of a malformed scenario" 3 \
    "$root/panelhost" run "$scratch/malformed.txt" --modules "$modules" --out "$scratch/out" --no-sandbox
refused "preview of a missing module" 4 \
    "$root/panelhost" preview "$scratch/Missing.gau" --out "$scratch/frame.png" --no-sandbox
refused "diff of a missing module" 4 \
    "$root/panelhost" diff "$scratch/Missing.gau" "$modules/Quillet.gau" --vary 318=0..1 --no-sandbox

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
