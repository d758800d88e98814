#!/bin/sh
# Runs a Windows program of the build under Wine, in the build's own prefix,
# quietly and with no display:  run-under-wine.sh PREFIX PROGRAM [ARGS...]
#
# With --x11 first, the prefix uses Wine's X11 driver and the program's
# windows show on $DISPLAY (a test's own X server): run-under-wine.sh --x11 PREFIX ...
#
# The prefix is made on first use, under a lock: two Wine processes that both
# start in a prefix that does not exist yet leave it broken. A folder that is
# there already is used only when it is a ready prefix, or one this script
# began (it marks what it makes); anything else is refused, never removed.
set -eu
graphics=null
if [ "${1:-}" = "--x11" ]; then
    graphics=x11
    shift
fi
prefix=$1
shift
# Wine wants an absolute prefix; a relative one counts from where this was started.
case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac

export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or browser parts: nothing here needs them, and looking for them is slow.
# No debugger either: a program that crashes ends with its exit code instead of
# waiting in winedbg for ever.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}mscoree,mshtml=;winedbg.exe=d"
[ "$graphics" = x11 ] || export DISPLAY=

# panelhost runs its gauges confined: its whole session, Wine's server with
# it, starts through the build's panelhost-sandbox (host/panelhost/sandbox),
# which gives it a server of its own. Where that is not built, panelhost.exe
# itself says that the gauge runs unconfined.
sandbox=
case ${1:-} in
    *panelhost.exe)
        build=$(dirname "$1")/..
        [ -x "$build/sandbox/panelhost-sandbox" ] && sandbox=$build/sandbox/panelhost-sandbox
        ;;
esac

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
        # A prefix this script began and did not finish is made again; any
        # other folder is somebody's own, and stays as it is.
        if [ -e "$prefix" ] && [ ! -f "$prefix/.made-by-run-under-wine" ]; then
            echo "run-under-wine.sh: $prefix is not a Wine prefix made here, nor an empty place for one;" \
                "it was left as it is: name a new folder, or the prefix of another build" >&2
            exit 2
        fi
        rm -rf "$prefix"
        mkdir -p "$prefix"
        touch "$prefix/.made-by-run-under-wine"
        wineboot -i >/dev/null 2>&1
        # The null graphics driver lets windows be created with no display; X11
        # shows them on a test's own X server. Sound goes through ALSA alone,
        # never a desktop's sound server, so a test can hand Wine an audio
        # device of its own through ALSA_CONFIG_PATH. Both in one Wine program.
        printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="%s"\r\n"Audio"="alsa"\r\n' \
            "$graphics" >"$prefix/drivers.reg"
        (cd "$prefix" && wine reg import drivers.reg >/dev/null 2>&1)
        rm -f "$prefix/drivers.reg"
        # The server writes the settings out only when it ends, and a confined
        # command starts a Wine server of its own, which reads them from the
        # prefix: ended now (under a second), not waited for (seconds).
        wineserver -k >/dev/null 2>&1 || true
        touch "$prefix/.ready"
    fi
    # The first Wine program of a session starts the session's own processes
    # (services.exe, explorer.exe and others), and they keep its standard error
    # open until the session ends: whoever waits for that program's output to
    # close (CTest, a pipe) would wait as long as other programs keep the
    # session alive. So a session is started here, with none of the caller's
    # files open; `wineserver` starts one only when none runs.
    # A confined session is its own, and ends with its program.
    if [ -z "$sandbox" ] && wineserver </dev/null >/dev/null 2>&1 9>&-; then
        wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
    fi
) 9>"$prefix.lock"

[ -z "$sandbox" ] || exec "$sandbox" "$build" -- wine "$@"
exec wine "$@"
