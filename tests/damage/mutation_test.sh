#!/bin/sh
# The mutation test: a seeded handful of damaged modules, panel files and
# scenarios (make_damaged_inputs) through the launcher, as a user runs them.
# Every run must end with one of the exits its damage allows and say why in
# words; none may crash or fault in panelhost's own code, and no module whose
# damage the judgement covers may be previewed at all.
#
#   mutation_test.sh ROOT BUILD SCRATCH SEED GENERATOR_COMMAND...
#
# GENERATOR_COMMAND runs make_damaged_inputs with its modules (under Wine);
# the folder and the seed are added. MUTATION_SEED=N tries another seed.
set -u
root=$1 build=$2 scratch=$3 seed=${MUTATION_SEED:-$4}
shift 4
rm -rf "$scratch"
mkdir -p "$scratch/inputs" "$scratch/out"
export PANELHOST_BUILD="$build"
if ! "$@" "$scratch/inputs" "$seed"; then
    echo "FAIL: the damaged inputs could not be made"
    exit 1
fi

tab=$(printf '\t')
passed=0 failed=0
while IFS="$tab" read -r command file outcomes what; do
    case $command in
        preview) set -- preview "$file" --out "$scratch/out/frame.png" ;;
        *) set -- run "$file" --unpaced --out "$scratch/out/run" ;;
    esac
    # panelhost stops a gauge that hangs after 10 s; this only keeps the test from hanging if it did not.
    output=$(timeout 120 "$root/panelhost" "$@" 2>&1)
    code=$?
    verdict=
    case " $outcomes " in
        *" $code "*) ;;
        *) verdict="exit $code, where this damage may end with $outcomes only" ;;
    esac
    case $output in
        *"own code"* | *"terminate called"* | *"starting debugger"* | *"Unhandled exception"* | \
        *"abnormal program termination"*)
            verdict="it crashed or faulted in panelhost's own code" ;;
    esac
    if [ "$code" -ne 0 ] && ! printf '%s\n' "$output" | grep -q "^panelhost $command: ."; then
        verdict="${verdict:-exit $code without a message}"
    fi
    name=$(basename "$file")
    said=$(printf '%s\n' "$output" | grep -m 1 "^panelhost $command: " | sed "s|$scratch/inputs/||g")
    if [ -z "$verdict" ]; then
        passed=$((passed + 1))
        echo "ok   $name ($what): exit $code${said:+: $said}"
    else
        failed=$((failed + 1))
        echo "FAIL $name ($what): $verdict:"
        printf '%s\n' "$output" | sed 's/^/    /'
    fi
done <"$scratch/inputs/manifest.txt"

echo "$passed passed, $failed failed (seed $seed)"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
