#!/bin/sh
# Outputs meet Linux's own symbolic links, planted where panelhost writes: it
# refuses each with words and exit 2, and what a link points to stays as it
# was (a dangling one points nowhere still). Then two runs into one folder at
# once: the second is refused while the first runs on to its report, and a
# lock file a killed run left behind blocks nobody.
#
#   out_folder_links_test.sh ROOT PREFIX PANELHOST.exe MODULE.gau SCRATCH
set -u
root=$1 prefix=$2 panelhost=$3 module=$4 scratch=$5
case $module in /*) ;; *) module=$(pwd)/$module ;; esac
rm -rf "$scratch"
mkdir -p "$scratch"
passed=0 failed=0

panelhost() { "$root/cmake/run-under-wine.sh" "$prefix" "$panelhost" "$@"; }
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

scenario=$scratch/two.txt
printf 'gauge "%s"\npasses 1\nsnapshot one\nsnapshot two\n' "$module" >"$scenario"

# What stands outside the out folder: every name, link target and file's bytes.
outside_state() { (cd "$1" && find . | sort && find . -type f | sort | xargs cat) 2>&1; }

# case NAME PLANT COMMAND...: in a fresh folder with out/ and outside/,
# PLANT (a shell command run there) makes the links; COMMAND runs there too.
case_n=0
link_case() {
    name=$1 plant=$2
    shift 2
    case_n=$((case_n + 1))
    dir=$scratch/case-$case_n
    mkdir -p "$dir/out" "$dir/outside/folder"
    echo "the user's" >"$dir/outside/victim.txt"
    echo "the user's" >"$dir/outside/folder/kept.txt"
    (cd "$dir" && sh -c "$plant")
    before=$(outside_state "$dir/outside")
    said=$(cd "$dir" && echo quit | panelhost "$@" 2>&1 >/dev/null)
    got=$?
    after=$(outside_state "$dir/outside")
    ok=1
    if [ "$got" != 2 ]; then fail "$name: exit $got, wanted 2: $said"; ok=0; fi
    case $said in
        *"link"*) ;;
        *) fail "$name: the refusal does not name the link: $said"; ok=0 ;;
    esac
    if [ "$before" != "$after" ]; then fail "$name: what the link points to changed"; ok=0; fi
    [ "$ok" = 1 ] && passed=$((passed + 1))
}

# run --approve writes the scenario itself: never through a link to it.
link_case "run --approve of a scenario that is a link" \
    "printf 'gauge \"%s\"\\npasses 1\\nexpect no event\\nclick 50 15\\nexpect no event\\n' '$module' >outside/s.txt && ln -s outside/s.txt s.txt" \
    run s.txt --unpaced --out out --approve
link_case "a snapshot name dangling" "ln -s ../outside/new.png out/01-one.png" \
    run "$scenario" --unpaced --out out
link_case "a snapshot name to a file outside" "ln -s ../outside/victim.txt out/02-two.png" \
    run "$scenario" --unpaced --out out
link_case "report.html to a file outside" "ln -s ../outside/victim.txt out/report.html" \
    run "$scenario" --unpaced --out out
link_case "trace.txt to a file outside" "ln -s ../outside/victim.txt out/trace.txt" \
    run "$scenario" --unpaced --out out
link_case "report.html to a folder" "ln -s ../outside/folder out/report.html" \
    run "$scenario" --unpaced --out out
link_case "the out folder itself" "rmdir out && ln -s outside/folder out" \
    run "$scenario" --unpaced --out out
link_case "the out folder, dangling" "rmdir out && ln -s outside/nothing out" \
    run "$scenario" --unpaced --out out
link_case "the list of outputs" "ln -s ../outside/victim.txt out/.panelhost-outputs" \
    run "$scenario" --unpaced --out out
link_case "the lock, dangling" "ln -s ../outside/lock out/.panelhost-lock" \
    run "$scenario" --unpaced --out out
link_case "diff's report" "ln -s ../outside/victim.txt out/report.html" \
    diff "$module" "$module" --out out
link_case "check --junit to a file outside" "ln -s outside/victim.txt junit.xml" \
    check "$module" --junit junit.xml
link_case "check --junit dangling" "ln -s outside/new.xml junit.xml" \
    check "$module" --junit junit.xml
link_case "preview --out to a file outside" "ln -s outside/victim.txt frame.png" \
    preview "$module" --out frame.png
link_case "preview --out dangling" "ln -s outside/new.png frame.png" \
    preview "$module" --out frame.png
link_case "live --record to a file outside" "ln -s outside/victim.txt session.txt" \
    live "$module" --record session.txt --replace-record
link_case "live --record dangling" "ln -s outside/new.txt session.txt" \
    live "$module" --record session.txt

# Two runs into one folder: the first waits 12 s (paced by the wall clock, a
# margin for a busy machine to start the second), and the second comes while
# it holds the folder.
slow=$scratch/slow.txt
printf 'gauge "%s"\npasses 1\nwait 12\nsnapshot one\n' "$module" >"$slow"
out=$scratch/shared
panelhost run "$slow" --out "$out" >"$scratch/first.out" 2>&1 &
first=$!
waited=0
while [ ! -e "$out/.panelhost-lock" ] && [ "$waited" -lt 200 ]; do sleep 0.1; waited=$((waited + 1)); done
said=$(panelhost run "$scenario" --unpaced --out "$out" 2>&1 >/dev/null)
got=$?
wait "$first"
first_got=$?
ok=1
if [ "$got" != 2 ]; then fail "a second run at once: exit $got, wanted 2: $said"; ok=0; fi
case $said in
    *"another panelhost run is writing into $out"*) ;;
    *) fail "a second run at once: the refusal does not say why: $said"; ok=0 ;;
esac
if [ "$first_got" != 0 ]; then fail "the first run: exit $first_got: $(cat "$scratch/first.out")"; ok=0; fi
if [ ! -f "$out/01-one.png" ] || [ ! -f "$out/report.html" ] || [ -e "$out/02-two.png" ]; then
    fail "the folder does not hold the first run's outputs alone: $(ls -A "$out")"; ok=0
fi
[ "$ok" = 1 ] && passed=$((passed + 1))

# A lock file left behind (its run killed) is no lock: the handle was.
: >"$out/.panelhost-lock"
said=$(panelhost run "$scenario" --unpaced --out "$out" 2>&1 >/dev/null)
got=$?
if [ "$got" != 0 ]; then
    fail "a lock file left behind: exit $got: $said"
elif [ -e "$out/.panelhost-lock" ] || [ ! -f "$out/02-two.png" ]; then
    fail "a lock file left behind: the run did not write its outputs, or left its lock: $(ls -A "$out")"
else
    passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
