#!/bin/sh
# scripts/install-deps.sh against stand-ins for dpkg-query, dpkg, id and
# apt-get on PATH: silent when nothing is missing, the line to run for a user
# who is not root, and as root one line a step with apt-get's own output in
# the log alone, or the log's tail and apt-get's exit code when a step fails.
#
#   install_deps_test.sh SCRIPT SCRATCH
set -u
script=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin"
passed=0 failed=0

# The stand-ins read STUB_MISSING (packages not installed), STUB_UID,
# STUB_ARCHS (foreign architectures) and STUB_FAIL (update or install: that
# apt-get step fails with exit 100), and note every call in $scratch/calls.
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package in $STUB_MISSING; do [ "$package" = "$3" ] && exit 1; done
printf 'install ok installed'
STUB
cat >"$scratch/bin/dpkg" <<'STUB'
#!/bin/sh
echo "dpkg $*" >>"$STUB_CALLS"
[ "$1" = --print-foreign-architectures ] && { for arch in $STUB_ARCHS; do echo "$arch"; done; exit 0; }
echo "dpkg chatter"
STUB
cat >"$scratch/bin/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
cat >"$scratch/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_CALLS"
step=$1
[ "$step" = -q ] && step=$2
for word in "$@"; do case $word in update|install) step=$word ;; esac; done
i=0
while [ $i -lt 30 ]; do echo "Get:$i http://deb.example.invalid/ $step chatter line $i"; i=$((i + 1)); done
if [ "$step" = "$STUB_FAIL" ]; then echo "E: Unable to locate package on $step"; exit 100; fi
STUB
chmod +x "$scratch/bin/"*

# case NAME WANT_EXIT MISSING UID ARCHS FAIL STDOUT_WANTED STDERR_WANTED APT_CALLS
# STDOUT_WANTED is the whole of standard output with the log's path as LOG,
# STDERR_WANTED a text standard error must hold ("" for none at all), APT_CALLS
# the apt-get calls made, one a line.
run_case() {
    name=$1 want_exit=$2 missing=$3 uid=$4 archs=$5 fail=$6 want_out=$7 want_err=$8 want_calls=$9
    log="$scratch/$name.log"
    : >"$scratch/calls"
    PATH="$scratch/bin:$PATH" STUB_MISSING=$missing STUB_UID=$uid STUB_ARCHS=$archs STUB_FAIL=$fail \
        STUB_CALLS="$scratch/calls" INSTALL_DEPS_LOG="$log" sh "$script" >"$scratch/out" 2>"$scratch/err"
    got_exit=$?
    want_out=$(printf '%s' "$want_out" | sed "s|LOG|$log|g")
    faults=""
    [ "$got_exit" = "$want_exit" ] || faults="$faults exit $got_exit, wanted $want_exit;"
    [ "$(cat "$scratch/out")" = "$want_out" ] || faults="$faults standard output differs;"
    if [ -z "$want_err" ]; then
        [ -s "$scratch/err" ] && faults="$faults standard error not empty;"
    else
        grep -qF -- "$want_err" "$scratch/err" || faults="$faults standard error lacks \"$want_err\";"
    fi
    [ "$(grep '^apt-get' "$scratch/calls")" = "$want_calls" ] || faults="$faults apt-get calls differ;"
    # apt-get's own words go to the log, never to the terminal.
    if grep -q chatter "$scratch/out"; then faults="$faults apt-get's output on standard output;"; fi
    if [ -n "$faults" ]; then
        failed=$((failed + 1))
        echo "FAIL $name:$faults"
        echo "  standard output:"; sed 's/^/    /' "$scratch/out"
        echo "  wanted:"; printf '%s\n' "$want_out" | sed 's/^/    /'
        echo "  standard error:"; sed 's/^/    /' "$scratch/err"
        echo "  apt-get calls:"; grep '^apt-get' "$scratch/calls" | sed 's/^/    /'
    else
        passed=$((passed + 1))
        echo "ok   $name"
    fi
}

install_line='apt-get install -y -q --no-install-recommends unzip wine32:i386'

run_case nothing-missing 0 "" 0 "" "" "" "" ""
run_case not-root 1 "unzip" 1000 "" "" "" \
    "apt-get update && apt-get install -y --no-install-recommends unzip" ""
run_case not-root-without-i386 1 "wine32:i386" 1000 "" "" "" \
    "dpkg --add-architecture i386 && apt-get update" ""
run_case root-installs 0 "unzip wine32:i386" 0 "i386" "" \
"install-deps: installing 2 packages: unzip wine32:i386 (log: LOG)
install-deps: reading the package lists (apt-get update) ... done
install-deps: installing 2 packages (apt-get install) ... done
install-deps: 2 packages installed" "" \
"apt-get update -q
$install_line"
run_case root-adds-i386 0 "wine32:i386" 0 "" "" \
"install-deps: installing 1 package: wine32:i386 (log: LOG)
install-deps: adding the i386 architecture ... done
install-deps: reading the package lists (apt-get update) ... done
install-deps: installing 1 package (apt-get install) ... done
install-deps: 1 package installed" "" \
"apt-get update -q
apt-get install -y -q --no-install-recommends wine32:i386"
run_case update-fails 100 "unzip wine32:i386" 0 "i386" update \
"install-deps: installing 2 packages: unzip wine32:i386 (log: LOG)
install-deps: reading the package lists (apt-get update) ... failed (exit 100)" \
    "E: Unable to locate package on update" "apt-get update -q"
run_case install-fails 100 "unzip wine32:i386" 0 "i386" install \
"install-deps: installing 2 packages: unzip wine32:i386 (log: LOG)
install-deps: reading the package lists (apt-get update) ... done
install-deps: installing 2 packages (apt-get install) ... failed (exit 100)" \
    "E: Unable to locate package on install" \
"apt-get update -q
$install_line"

# The log keeps all of apt-get's words, and says which step each came from.
log="$scratch/install-fails.log"
if grep -q "^== installing 2 packages (apt-get install):" "$log" && [ "$(grep -c chatter "$log")" = 60 ]; then
    passed=$((passed + 1)); echo "ok   the log holds every line of both steps"
else
    failed=$((failed + 1)); echo "FAIL the log lacks lines of the steps:"; sed 's/^/    /' "$log"
fi
# Without INSTALL_DEPS_LOG, a new file in TMPDIR, named on the first line.
mkdir -p "$scratch/tmp"
PATH="$scratch/bin:$PATH" STUB_MISSING=unzip STUB_UID=0 STUB_ARCHS="" STUB_FAIL="" STUB_CALLS="$scratch/calls" \
    TMPDIR="$scratch/tmp" sh "$script" >"$scratch/out" 2>&1
named=$(sed -n '1s/.*(log: \(.*\))$/\1/p' "$scratch/out")
case $named in
    "$scratch/tmp/install-deps."*.log) [ -s "$named" ] && said=yes || said=no ;;
    *) said=no ;;
esac
if [ $said = yes ]; then
    passed=$((passed + 1)); echo "ok   a log of its own in TMPDIR"
else
    failed=$((failed + 1)); echo "FAIL no log named in TMPDIR:"; sed 's/^/    /' "$scratch/out"
fi

echo "$passed cases passed, $failed failed"
[ "$failed" = 0 ]
