#!/bin/sh
# Takes a picture of panelhost live's window, for the README, on an X server
# of its own (Xvfb) with Wine's X11 driver:
#
#   shoot-live-window.sh RUN_UNDER_WINE X11_PREFIX PANELHOST OUT.png LIVE_ARGUMENTS...
#
# The window is shot once it has run a few dozen passes; Xvfb and every program
# of the prefix are stopped afterwards.
set -eu
run_under_wine=$1 x11_prefix=$2 panelhost=$3 out=$4
shift 4

work=$(mktemp -d "${TMPDIR:-/tmp}/live-shot.XXXXXX")
xvfb_pid="" live_pid=""
cleanup() {
    exec 7>&- 2>/dev/null || true
    [ -n "$live_pid" ] && kill "$live_pid" 2>/dev/null
    WINEPREFIX="$x11_prefix" wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
i=0
until [ -s "$work/display" ]; do
    i=$((i + 1)); [ $i -le 100 ] || { echo "Xvfb did not start" >&2; exit 1; }; sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

mkfifo "$work/in"
"$run_under_wine" --x11 "$x11_prefix" "$panelhost" live "$@" <"$work/in" >"$work/out" 2>&1 &
live_pid=$!
exec 7>"$work/in"
window=$(timeout 120 xdotool search --sync --onlyvisible --name "^panelhost live: " | head -n 1) || { cat "$work/out" >&2; exit 1; }
sleep 2  # a few dozen passes drawn
import -window "$window" "$out"
printf 'quit\n' >&7
wait "$live_pid" || true
live_pid=""
echo "$out"
