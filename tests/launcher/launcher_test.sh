#!/bin/sh
# The short way in: ./panelhost and cmake/run-under-wine.sh as a user types
# them, from other folders and with relative paths, then every ./panelhost
# command of the README's sh blocks, pasted as written into a shell at a
# folder laid out like the project's root, and those of the guides in docs/.
#
#   launcher_test.sh ROOT BUILD MODULES_DIR SCRATCH
set -u
root=$1 build=$2 modules=$3 scratch=$4
rm -rf "$scratch"
mkdir -p "$scratch/elsewhere" "$scratch/readme"
export PANELHOST_BUILD="$build"
passed=0 failed=0

# check WHAT EXIT TEXT COMMAND...: runs COMMAND; its exit code must be EXIT and
# what it printed (both streams) must hold TEXT.
check() {
    what=$1 want=$2 text=$3
    shift 3
    output=$("$@" 2>&1)
    got=$?
    case $output in
        *"$text"*) said=yes ;;
        *) said=no ;;
    esac
    if [ "$got" = "$want" ] && [ $said = yes ]; then
        passed=$((passed + 1))
        echo "ok   $what"
    else
        failed=$((failed + 1))
        echo "FAIL $what: exit $got (wanted $want), output should hold \"$text\":"
        echo "$output" | sed 's/^/    /'
    fi
}

in_folder() (cd "$1" && shift && "$@")

build_parent=$(dirname "$build") build_name=$(basename "$build")
cp "$modules/Quillet.gau" "$scratch/elsewhere/"
check "run-under-wine.sh with a relative prefix" 0 "usage: panelhost preview" \
    in_folder "$build_parent" "$root/cmake/run-under-wine.sh" "$build_name/wineprefix" \
    "$build_name/host/panelhost.exe" --help
check "the launcher from another folder, relative paths from there" 0 "q.png: " \
    in_folder "$scratch/elsewhere" "$root/panelhost" preview Quillet.gau --set 318=2816 --out q.png
check "  and the picture is where the relative path said" 0 "" test -f "$scratch/elsewhere/q.png"
check "the launcher's own help" 0 "usage: panelhost run SCENARIO.txt" "$root/panelhost" --help
check "the launcher with no build" 2 "is not built yet" env PANELHOST_BUILD="$scratch/no-build" "$root/panelhost" --help

# The commands of the README and the guides in docs/, at a root of links to
# this build's launcher, modules and scenarios: each file's in its order, a
# file's later commands may use what its earlier ones made.
ln -s "$root/panelhost" "$scratch/readme/panelhost"
ln -s "$modules" "$scratch/readme/dist"
ln -s "$root/scenarios" "$scratch/readme/scenarios"
: >"$scratch/readme-commands.txt"
for doc in "$root/README.md" "$root"/docs/*.md; do
    awk -v doc="${doc#"$root"/}" '
        /^```sh$/ { inside = 1; next }
        /^```/ { inside = 0; next }
        inside && line != "" { line = line " " $0 }
        inside && line == "" && /^\.\/panelhost / { line = $0 }
        inside && line != "" && !/\\$/ { print doc "\t" line; line = "" }
        inside && line != "" { sub(/\\$/, "", line) }
    ' "$doc" >>"$scratch/readme-commands.txt"
done
[ -s "$scratch/readme-commands.txt" ] || { echo "FAIL no ./panelhost command found in README.md or docs/"; exit 1; }
tab=$(printf '\t')
while IFS="$tab" read -r doc command; do
    check "$doc: $command" 0 "" in_folder "$scratch/readme" sh -c "$command"
done <"$scratch/readme-commands.txt"

echo "$passed commands passed, $failed failed"
[ "$failed" = 0 ]
