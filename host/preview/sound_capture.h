// The sound this process plays, as a capture file writes it.
//
// Under Wine, with-sound-capture.sh points ALSA's default device at a file
// (a WAV whose header the capture never finishes) and names that file in
// PANELHOST_SOUND_CAPTURE. DirectSound's mixed output lands there as it is
// played, with no sound hardware. The file's growth is the sound device's
// clock: scenarios pace their passes by it, so what the WAV holds lines up
// with the passes that made it.
#pragma once

#include <string>

#include "wave_file.h"

class SoundCapture {
public:
    // The capture named by PANELHOST_SOUND_CAPTURE; not configured when unset.
    static SoundCapture fromEnvironment();

    bool configured() const { return !path_.empty(); }
    // Removes what an earlier process of the same capture left, so that what
    // is read later is this process's own sound. Call before any gauge starts.
    void discardEarlierCapture();
    // True once a sound device has opened and the capture has its header.
    bool deviceOpen();
    // Seconds of sound played so far; 0 before a device opens.
    double secondsPlayed();
    // Everything captured so far. False with the reason when it cannot be read.
    bool read(PcmSound* sound, std::string* error);

    const std::string& path() const { return path_; }

private:
    bool readHeader();

    std::string path_;  // as Windows names it, in UTF-8
    bool headerRead_ = false;
    uint64_t dataOffset_ = 0;
    uint32_t bytesPerSecond_ = 0;
    uint32_t sampleRate_ = 0;
    uint16_t channels_ = 0;
    uint16_t bitsPerSample_ = 0;
    uint16_t formatTag_ = 0;
};
