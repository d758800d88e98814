#!/bin/sh
# panelhost.exe as a maker may first start it: under plain Wine, in a prefix
# of its own that names no graphics driver (so Wine tries its default, X11),
# with no display. The host cannot make its own window there, and that is the
# machine's want, not the gauge's: check says the environment cannot serve,
# with what to set, exits 10, and fails no check of the gauge for it.
#
#   plain_wine_check_test.sh PANELHOST.exe MODULE.gau WORK
#
# The prefix (WORK/prefix) is made once, on the first run, and kept for the next.
set -eu

panelhost=$1
module=$2
work=$3

fail() { printf 'FAILED: %s\n' "$*" >&2; exit 1; }

prefix=$work/prefix
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
unset DISPLAY
settle_wine() { if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; fi; }
trap settle_wine EXIT

mkdir -p "$work"
if [ ! -f "$work/.prefix-ready" ]; then
    # Only a prefix this test began is made again; anything else there is left alone.
    if [ -e "$prefix" ] && [ ! -f "$work/.prefix-begun" ]; then
        fail "$prefix is not a prefix this test made; it was left as it is"
    fi
    touch "$work/.prefix-begun"
    rm -rf "$prefix"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w
    touch "$work/.prefix-ready"
fi
wine reg query 'HKCU\Software\Wine\Drivers' /v Graphics </dev/null >/dev/null 2>&1 &&
    fail "the prefix names a graphics driver; this test needs Wine's default"

cp "$panelhost" "$work/panelhost.exe"
cp "$module" "$work/Gauge.gau"
cd "$work"
status=0
wine panelhost.exe check Gauge.gau </dev/null >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/out.txt" "$work/err.txt"
[ "$status" -eq 10 ] || fail "check exited $status, not 10 (the environment cannot serve)"
grep -q '^panelhost check: this machine cannot serve the command: Wine has no display driver it can load .*run through ./panelhost, which gives Wine its null driver, or set DISPLAY to an X server' \
    "$work/err.txt" || fail "check did not say that Wine has no display driver, and what to do"
if grep -q 'FAIL' "$work/out.txt"; then fail "a check of the gauge failed for what the machine lacks"; fi
echo "plain Wine without a display: the environment named, exit 10, no check failed"
