#!/bin/sh
# panelhost live on a display of its own: the window's pixels against
# preview's frames, a real pointer click, values, expectations and reloads
# from standard input, sound, the end by `quit` and by closing the window,
# a session recorded with --record that panelhost run then replays, what the
# inspector and the value boxes hold (read from outside with WINDOW_TEXTS), and
# where snapshots land.
#
#   live_window_test.sh RUN_UNDER_WINE BUILD_PREFIX X11_PREFIX PANELHOST QUILLET REBUILT_QUILLET NOT_A_GAUGE SCRATCH
#                       BRENLOW CRASHING_CALLBACK HANGING_CALLBACK WELL_BEHAVED QUILLET_FLOOR WINDOW_TEXTS
#
# It starts Xvfb and, in the X11 prefix, Wine; both are stopped at the end,
# pass or fail, and so is every program of that prefix.
set -eu
run_under_wine=$1 build_prefix=$2 x11_prefix=$3 panelhost=$4 quillet=$5 rebuilt=$6 not_a_gauge=$7 scratch=$8
brenlow=$9 crashing=${10} hanging=${11} well_behaved=${12} quillet_floor=${13} window_texts=${14}
sound_capture=$(dirname "$0")/../../host/preview/with-sound-capture.sh

xvfb_pid="" live_pid=""
cleanup() {
    exec 7>&- 2>/dev/null || true
    [ -n "$live_pid" ] && kill "$live_pid" 2>/dev/null
    # Everything the test started in its own prefix, winedbg included, should any have started.
    WINEPREFIX="$x11_prefix" wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAILED: $*" >&2
    for file in "$scratch"/live*.out "$scratch"/live*.err; do
        [ -f "$file" ] && { echo "--- $file"; cat "$file"; } >&2
    done
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/modules" "$scratch/expected"
cd "$scratch"

# Xvfb picks a free display and names it on descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
i=0
until [ -s "$scratch/display" ]; do
    i=$((i + 1)); [ $i -le 100 ] || fail "Xvfb did not start"; sleep 0.1
done
DISPLAY=:$(cat "$scratch/display")
export DISPLAY

# What preview draws, in the build's own prefix, for each picture the window must show.
preview() {  # OUT MODULE TRIM [SCALE]
    "$run_under_wine" "$build_prefix" "$panelhost" preview "$2" --set "318=$3" --passes 2 --scale "${4:-1}" \
        --out "$scratch/expected/$1.png" >/dev/null || fail "preview $1"
}
preview down "$quillet" -8192
preview up "$quillet" 8192
preview rebuilt-up "$rebuilt" 8192
preview down-2 "$quillet" -8192 2
preview up-2 "$quillet" 8192 2

# start_live NAME MODULE ARGS...: panelhost live in the background, its sound
# captured, standard input on descriptor 7.
start_live() {
    name=$1 module=$2; shift
    rm -f "$scratch/$name.in"; mkfifo "$scratch/$name.in"
    # The sandbox gives each session a Wine server of its own, in a folder it
    # makes in TMPDIR: texts reads the window through that same server.
    session_temp="$scratch/temp-$name"
    mkdir -p "$session_temp"
    TMPDIR="$session_temp" sh "$sound_capture" "$run_under_wine" --x11 "$x11_prefix" "$panelhost" live "$@" \
        <"$scratch/$name.in" >"$scratch/$name.out" 2>"$scratch/$name.err" &
    live_pid=$!
    exec 7>"$scratch/$name.in"
    out="$scratch/$name.out"
    title="panelhost live: ${module##*/}"
    timeout 120 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null || fail "no window titled \"$title\""
    wait_for 1 "^window: panel at "
    # "window: panel at X, Y on the screen, W x H"
    geometry=$(printed | sed -n 's/^window: panel at \([0-9-]*\), \([0-9-]*\) on the screen, \([0-9]*\) x \([0-9]*\)$/\3x\4+\1+\2/p')
    [ -n "$geometry" ] || fail "the window line does not say where the panel is"
}

# What the run printed so far, its lines ended as on Linux.
printed() { tr -d '\r' <"$out"; }

# wait_for COUNT PATTERN: until the run has printed COUNT lines that match.
wait_for() {
    i=0
    while [ "$(printed | grep -c -- "$2" || true)" -lt "$1" ]; do
        i=$((i + 1)); [ $i -le 600 ] || fail "no line \"$2\" (wanted $1)"; sleep 0.1
        kill -0 "$live_pid" 2>/dev/null || fail "panelhost live ended while a line \"$2\" was awaited"
    done
}

# step LINE...: lines to the run's standard input.
step() { for line in "$@"; do printf '%s\n' "$line" >&7; done; }

# shows NAME EXPECTED: the panel as the window shows it, as NAME.png, equals EXPECTED.png.
shows() {
    sleep 0.5  # the window's paint reaching the X server
    import -window root -crop "$geometry" +repage "$scratch/$1.png" || fail "cannot read the screen"
    differing=$(compare -metric AE "$scratch/$1.png" "$scratch/expected/$2.png" null: 2>&1) || true
    [ "$differing" = 0 ] || fail "the window ($1.png) differs from preview's $2.png in $differing pixels"
}

# notice NAME: the window's line of gauges off the panel as NAME.png (it lies
# under the 31 px panel and the status line, from 59 down, 380 across).
notice() {
    sleep 0.5
    px=${geometry#*+}; py=${px#*+}; px=${px%+*}
    import -window root -crop "380x18+$((px + 6))+$((py + 59))" +repage "$scratch/$1.png" || fail "cannot read the screen"
}

# texts: what the window's controls hold now, "CLASS: LINE" a line, into texts.
texts() {
    sleep 0.3  # a pass or two after the step awaited
    # Into a file, not a pipe: the prefix's own programs keep a pipe open as long as they run.
    session=$(ls -d "$session_temp"/panelhost-sandbox.* 2>/dev/null | head -n 1)
    [ -n "$session" ] || session=${TMPDIR:-/tmp}
    TMPDIR="$session" "$run_under_wine" --x11 "$x11_prefix" "$window_texts" "$title" >"$scratch/texts.raw" ||
        fail "cannot read the window's controls"
    tr -d '\r' <"$scratch/texts.raw" >"$scratch/texts"
}
# holds LINE WHY: the controls, as texts last read them, hold this line.
holds() { grep -qxF -- "$1" "$scratch/texts" || { cat "$scratch/texts" >&2; fail "$2"; }; }

# same A B: whether two pictures of the run's are alike in every pixel.
same() { [ "$(compare -metric AE "$scratch/$1.png" "$scratch/$2.png" null: 2>&1 || true)" = 0 ]; }

ends_with() {  # STATUS: the run ends, with this exit status, within a minute
    i=0
    while kill -0 "$live_pid" 2>/dev/null; do
        i=$((i + 1)); [ $i -le 600 ] || fail "panelhost live did not end"; sleep 0.1
    done
    status=0; wait "$live_pid" || status=$?
    live_pid=""
    [ "$status" = "$1" ] || fail "panelhost live ended with $status, not $1"
}

# Scale 1, on a copy of the module that the test replaces.
cp "$quillet" "$scratch/modules/Quillet.gau"
start_live live "$scratch/modules/Quillet.gau" --set 318=-8192
step "passes 2" "snapshot down"
# Into build/live of the folder it runs in, never beside the sources it was started among.
wait_for 1 "^snapshot written: build/live/down.png$"
[ -s "$scratch/build/live/down.png" ] || fail "the snapshot is not in build/live"
[ ! -e "$scratch/down.png" ] || fail "the snapshot landed in the current folder"
shows window-down down
[ "$geometry" = "101x31+${geometry#*+}" ] || fail "the panel is not 101 x 31: $geometry"

# A real click on the readout, 50, 15 from the panel's corner.
x=${geometry#*+}; y=${x#*+}; x=${x%+*}
xdotool mousemove $((x + 50)) $((y + 15)) click 1
wait_for 1 "^event 0x000100E6 (0x00000000) from Tavrin$"
step "expect event 0x000100E6 0"

# Values from standard input change the picture.
step "set 318 8192" "passes 2" "snapshot up"
wait_for 1 "^snapshot written: build/live/up.png$"
shows window-up up
# The inspector: the element's state after the set, the click's event and the calls that read the value.
texts
holds 'Static:   Tavrin 1: " 40", green, shown' "the inspector does not show the readout's text after the set"
holds 'Static:   0x000100E6 (0x00000000) from Tavrin' "the inspector does not show the event the click sent"
holds 'Static:   Tavrin: refreshVariable(variable 318) -> 8192' "the inspector does not show the pass's calls"
same window-up window-down && fail "setting 318 did not change the picture"
# (8192 - 16) / 200 is 40: one expectation that holds, one that does not.
step 'expect Tavrin 1 text " 40"' 'expect Tavrin 1 text " 41"'
wait_for 1 '^expectation failed: standard input:8: expected Tavrin 1 text " 41", got " 40"$'

# The module file replaced by a rebuilt one: reloaded, the trim kept.
cp "$rebuilt" "$scratch/Quillet.new" && mv "$scratch/Quillet.new" "$scratch/modules/Quillet.gau"
wait_for 1 "^reloaded Quillet.gau$"
step "passes 2" "snapshot rebuilt"
wait_for 1 "^snapshot written: build/live/rebuilt.png$"
shows window-rebuilt rebuilt-up
same window-rebuilt window-up && fail "the reload did not change the picture"

# Replaced by a module that is no gauge: reported, shown, and the run goes on.
notice notice-clear
cp "$not_a_gauge" "$scratch/Quillet.new" && mv "$scratch/Quillet.new" "$scratch/modules/Quillet.gau"
wait_for 1 "^reload failed: $scratch/modules/Quillet.gau: it does not export Linkage$"
step "passes 2" "snapshot broken"
wait_for 1 "^snapshot written: build/live/broken.png$"
notice notice-broken
same notice-broken notice-clear && fail "the window does not show that Quillet.gau is off the panel"
cp "$quillet" "$scratch/Quillet.new" && mv "$scratch/Quillet.new" "$scratch/modules/Quillet.gau"
wait_for 2 "^reloaded Quillet.gau$"
step "passes 2" "snapshot back"
wait_for 1 "^snapshot written: build/live/back.png$"
shows window-back up
notice notice-back
same notice-back notice-clear || fail "the window still shows Quillet.gau off the panel"
step quit
[ "$(printed | grep -c "^expectation failed")" = 1 ] || fail "not exactly the one expectation failed"
ends_with 6

# Scale 2; a value typed into the window, a real click and a value on
# standard input, recorded; the window closed as a user closes it.
# Snapshots into --out's folder, where a file panelhost did not write is left as it is.
mkdir -p "$scratch/shots"
echo "not panelhost's" >"$scratch/shots/kept.png"
start_live live-2 "$quillet" --set 318=-8192 --scale 2 --record "$scratch/recorded.txt" --out "$scratch/shots"
[ "${geometry%%+*}" = 202x62 ] || fail "at scale 2 the panel is not 202 x 62: $geometry"
step "passes 2" "snapshot down-2"
wait_for 1 "^snapshot written: $scratch/shots/down-2.png$"
[ -s "$scratch/shots/down-2.png" ] || fail "the snapshot is not in --out's folder"
shows window-down-2 down-2
step "snapshot kept"
i=0
until grep -q "shots/kept.png is not a file panelhost wrote" "$scratch/live-2.err"; do
    i=$((i + 1)); [ $i -le 100 ] || fail "a snapshot over a file panelhost did not write was not refused"; sleep 0.1
done
[ "$(cat "$scratch/shots/kept.png")" = "not panelhost's" ] || fail "a file panelhost did not write was replaced"
# The one row, 318's, has its edit box 232 to 362 across and, under the
# panel, the status line and the line of gauges off the panel, 112 to 132
# down from the panel's corner.
x=${geometry#*+}; y=${x#*+}; x=${x%+*}
# A click selects the box's value, so what is typed replaces it.
xdotool mousemove $((x + 300)) $((y + 122)) click 1
xdotool type 8192
xdotool key Return
sleep 0.5
step "passes 2" "snapshot typed"
wait_for 1 "^snapshot written: $scratch/shots/typed.png$"
shows window-typed up-2
texts
holds "Edit: 8192" "the value box does not hold the value typed into it alone"
xdotool mousemove $((x + 100)) $((y + 30)) click 1
wait_for 1 "^event 0x000100E6 (0x00000000) from Tavrin$"
step "set 318 -300" "passes 2" "snapshot after-click"
wait_for 1 "^snapshot written: $scratch/shots/after-click.png$"
# In the box, the caret moved to the end; Ctrl+A selects the value again.
xdotool mousemove $((x + 300)) $((y + 122)) click 1
xdotool key End ctrl+a type 245
xdotool key Return
step "passes 2" "snapshot after-select-all"
wait_for 1 "^snapshot written: $scratch/shots/after-select-all.png$"
texts
holds "Edit: 245" "Ctrl+A and typing did not replace the box's value"
# Lines it cannot read are said and passed over.
step "passes two" "jump 3" "snapshot after-mistakes"
wait_for 1 "^snapshot written: $scratch/shots/after-mistakes.png$"
grep -q "^panelhost live: standard input:11: expected \`passes N\` with N a whole number" "$scratch/live-2.err" ||
    fail "the mistaken line 11 was not reported"
grep -q "^panelhost live: standard input:12: expected a step (set, .*, expect), \`name ID TEXT\` or \`quit\`, got \`jump 3\`" \
    "$scratch/live-2.err" || fail "the unknown step on line 12 was not reported"
exec 7>&-  # the end of input leaves the window open
sleep 1
kill -0 "$live_pid" 2>/dev/null || fail "panelhost live ended at the end of its input"
window=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
xdotool windowfocus --sync "$window" key --window "$window" alt+F4
ends_with 0
printed | grep -qx "recorded: $scratch/recorded.txt" || fail "the run does not say where it recorded"

# The recording: the value typed into the box, the click and the value from
# standard input as steps, the click's event after it, and at each snapshot
# what the window showed, in order.
in_order() {  # LINE...: the recording holds these lines, in this order
    printf '%s\n' "$@" >"$scratch/wanted"
    missing=$(awk 'NR == FNR { wanted[++n] = $0; next }
                   { sub(/\r$/, "") } i < n && $0 == wanted[i + 1] { ++i }
                   END { if (i < n) print wanted[i + 1] }' "$scratch/wanted" "$scratch/recorded.txt")
    [ -z "$missing" ] || fail "the recording lacks, or has out of order, the line: $missing"
}
# A path with a blank stands in double quotes, as scenario words do.
case $quillet in *" "*) gauge_line="gauge \"$quillet\"" ;; *) gauge_line="gauge $quillet" ;; esac
in_order "$gauge_line" "set 318 -8192" "snapshot down-2" 'expect Tavrin 1 text "-41"' "set 318 8192" \
    "snapshot typed" 'expect Tavrin 1 text " 40"' "expect Tavrin 1 colour green" "expect Tavrin 1 shown" \
    "expect sound quiet" "click 50 15" "expect event 0x000100E6 0" "set 318 -300" "snapshot after-click" \
    'expect Tavrin 1 text " -1"' "set 318 245" "snapshot after-select-all" 'expect Tavrin 1 text "  1"'
# panelhost run replays it against the same build, every expectation met ...
replay() {  # SCENARIO STATUS
    status=0
    "$run_under_wine" "$build_prefix" "$panelhost" run "$1" --unpaced --out "$scratch/replay" \
        >"$scratch/replay.out" 2>"$scratch/replay.err" || status=$?
    [ "$status" = "$2" ] || { cat "$scratch/replay.out" "$scratch/replay.err" >&2; fail "replaying $1 ended with $status, not $2"; }
}
replay "$scratch/recorded.txt" 0
tr -d '\r' <"$scratch/replay.out" | grep -q "expectations: [0-9]* met, 0 failed" || fail "the replay met not every expectation"
# ... and fails against a build whose readout shows something else (the bench's floor, "  0" throughout).
tr -d '\r' <"$scratch/recorded.txt" | sed "s|^gauge .*|gauge \"$quillet_floor\"|" >"$scratch/recorded-floor.txt"
replay "$scratch/recorded-floor.txt" 6
tr -d '\r' <"$scratch/replay.err" | grep -q 'expected Tavrin 1 text " 40", got "  0"' ||
    fail "the replay against the floor does not name the readout it missed"

# A gauge that crashes and one that hangs, beside the readout: each is said
# and taken off the panel, and the readout goes on.
mkdir -p "$scratch/panel"
cp "$quillet" "$crashing" "$hanging" "$scratch/panel/"
cat >"$scratch/panel/faults.cfg" <<'PANEL'
[Window00]
gauge00=Quillet!Tavrin, 0, 0
gauge01=CrashingCallback!Fixture, 0, 40
gauge02=HangingCallback!Fixture, 10, 40
PANEL
start_live live-faults "$scratch/panel/faults.cfg"
step "passes 2" "set 500 nan" "passes 3"
# Both fixture gauges are named Fixture, so each goes by its module.
wait_for 1 "^gauge failed: CrashingCallback!Fixture crashed in the text callback of Fixture 1, during onUpdate (pass [0-9]*): access violation"
wait_for 1 "^gauge failed: HangingCallback!Fixture hung in the text callback of Fixture 1, during onUpdate (pass [0-9]*): "
step "set 318 8192" "passes 2" 'expect Tavrin 1 text " 40"' "click 50 15" "snapshot after-faults"
wait_for 1 "^snapshot written: build/live/after-faults.png$"
wait_for 1 "^event 0x000100E6 (0x00000000) from Tavrin$"
[ "$(printed | grep -c "^expectation failed")" = 0 ] || fail "the readout stopped with the faulty gauges"
# The crashed module, never unloaded, rebuilt without its fault: loaded beside it.
cp "$well_behaved" "$scratch/panel/Crashing.new" && mv "$scratch/panel/Crashing.new" "$scratch/panel/CrashingCallback.gau"
wait_for 1 "^reloaded CrashingCallback.gau$"
step "passes 2" 'expect CrashingCallback!Fixture 1 text "ok"' "snapshot rebuilt-fixture"
wait_for 1 "^snapshot written: build/live/rebuilt-fixture.png$"
[ "$(printed | grep -c "^expectation failed")" = 0 ] || fail "the rebuilt fixture does not show its text"
step quit
ends_with 0

# Brenlow's gear warning, through DirectSound (captured to a file here), once
# in 28 passes with the handle up and the warning input on.
start_live live-sound "$brenlow" --set 331=0 --set 60=1
step "passes 60" "snapshot warned"
wait_for 1 "^snapshot written: build/live/warned.png$"
[ "$(printed | grep -c "^sound played by Brenlow$")" = 2 ] || fail "not two warnings in 60 passes"
# The gear's lights in the inspector: the nose dark with the handle up, red
# between its thresholds with the handle down, green past the upper one.
texts
holds 'Static:   Brenlow 1: "", green, hidden' "the inspector does not show the nose light hidden"
step "set 331 16383" "set 332 8000" "passes 2" "snapshot nose-red"
wait_for 1 "^snapshot written: build/live/nose-red.png$"
texts
holds 'Static:   Brenlow 1: "NOSE", red, shown' "the inspector does not show the nose light red after the set"
step "set 332 16383" "passes 2" "snapshot nose-green"
wait_for 1 "^snapshot written: build/live/nose-green.png$"
texts
holds 'Static:   Brenlow 1: "NOSE", green, shown' "the inspector does not show the nose light green after the set"
step quit
ends_with 0
echo "live window: pixels at scale 1 and 2, click, values typed and replaced, the inspector, where snapshots land, expectations, reloads, sound and both ends as expected"
