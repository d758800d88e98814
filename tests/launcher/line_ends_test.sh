#!/bin/sh
# What panelhost prints through the launcher ends its lines in LF alone, on
# standard output and standard error, so grep -x, diff and $(...) see no CR.
#
#   line_ends_test.sh ROOT BUILD MODULES_DIR SCRATCH
set -u
root=$1 build=$2 modules=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch"
export PANELHOST_BUILD="$build"
passed=0 failed=0
# plain WHAT COMMAND...: neither stream of COMMAND holds a CR, and it printed something.
plain() {
    what=$1
    shift
    "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    if [ -s "$scratch/out" ] || [ -s "$scratch/err" ]; then
        if ! grep -q "$(printf '\r')" "$scratch/out" "$scratch/err"; then
            passed=$((passed + 1)); echo "ok   $what"; return
        fi
    fi
    failed=$((failed + 1))
    echo "FAIL $what: a CR in its output, or no output:"
    od -c "$scratch/out" "$scratch/err" | head -n 6 | sed 's/^/    /'
}
plain "--version" "$root/panelhost" --version
plain "check's lines" "$root/panelhost" check "$modules/Quillet.gau" --only file
plain "a refusal on standard error" "$root/panelhost" preview "$scratch/Missing.gau" --out "$scratch/x.png"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
