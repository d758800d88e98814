// 16-bit PCM sound as a WAV file, and where in it a sound starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcmSound {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;  // interleaved

    double seconds() const {
        return sampleRate && channels ? static_cast<double>(samples.size()) / channels / sampleRate : 0.0;
    }
};

// The bytes of a canonical RIFF/WAVE file: "fmt " (PCM, 16 bits) then "data".
std::vector<uint8_t> waveFileBytes(const PcmSound& sound);

// The times (seconds) at which sound starts after a quiet stretch: the first
// sample louder than `threshold` after at least `quietSeconds` of samples no
// louder than it (or from the start).
std::vector<double> soundOnsets(const PcmSound& sound, int threshold = 1000, double quietSeconds = 0.05);

// The loudest sample's magnitude.
int peakLevel(const PcmSound& sound);
