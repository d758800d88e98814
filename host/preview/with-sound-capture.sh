#!/bin/sh
# Runs a command, normally panelhost under Wine, with the sound it plays
# captured to a file; no sound hardware is needed:
#
#   with-sound-capture.sh COMMAND [ARGS...]
#
# ALSA's whole configuration becomes one default device that converts what
# Wine's DirectSound mixes to 16-bit mono at 22050 samples a second (the gear
# warning's own format) and writes it as a WAV file into a temporary folder.
# PANELHOST_SOUND_CAPTURE names that file, so `panelhost run` can pace its
# passes by it and save what it holds. This has to be set before Wine starts:
# a running Wine process cannot change where ALSA writes.
set -eu

# ALSA splits ALSA_CONFIG_PATH at blanks and colons: a TMPDIR with either
# would hide the capture's configuration from it.
case ${TMPDIR:-/tmp} in
    *[[:space:]:]*) capture_root=/tmp ;;
    *) capture_root=${TMPDIR:-/tmp} ;;
esac
capture_dir=$(mktemp -d "$capture_root/panelhost-sound.XXXXXX")
trap 'rm -rf "$capture_dir"' EXIT
trap 'exit 130' INT TERM

cat >"$capture_dir/asound.conf" <<CONF
pcm.!default {
    type plug
    slave {
        pcm {
            type file
            slave.pcm { type null }
            file "$capture_dir/capture.wav"
            format "wav"
        }
        format S16_LE
        rate 22050
        channels 1
    }
}
CONF

export ALSA_CONFIG_PATH="$capture_dir/asound.conf"
export PANELHOST_SOUND_CAPTURE="$capture_dir/capture.wav"
# Wine prefers PulseAudio where one runs; the capture is ALSA's.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winepulse.drv=d"

status=0
"$@" || status=$?
exit "$status"
