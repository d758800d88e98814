#!/bin/sh
# Runs a Windows program of the build under Wine, in the build's own prefix,
# quietly and with no display:  run-under-wine.sh PREFIX PROGRAM [ARGS...]
#
# The prefix is made on first use, under a lock: two Wine processes that both
# start in a prefix that does not exist yet leave it broken.
set -eu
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
export DISPLAY=

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
        rm -rf "$prefix"
        wineboot -i >/dev/null 2>&1
        # The null graphics driver lets windows be created with no display.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
        # Sound goes through ALSA alone, never a desktop's sound server, so a
        # test can hand Wine an audio device of its own through ALSA_CONFIG_PATH.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.ready"
    fi
) 9>"$prefix.lock"

exec wine "$@"
