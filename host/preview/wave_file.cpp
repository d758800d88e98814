#include "wave_file.h"

#include <cstdlib>

namespace {

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> waveFileBytes(const PcmSound& sound) {
    const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    const uint32_t blockAlign = sound.channels * 2u;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    putLittleEndian(out, 4 + (8 + 16) + (8 + dataBytes), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, sound.channels, 2);
    putLittleEndian(out, sound.sampleRate, 4);
    putLittleEndian(out, sound.sampleRate * blockAlign, 4);
    putLittleEndian(out, blockAlign, 2);
    putLittleEndian(out, 16, 2);
    putTag(out, "data");
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : sound.samples) putLittleEndian(out, static_cast<uint16_t>(sample), 2);
    return out;
}

std::vector<double> soundOnsets(const PcmSound& sound, int threshold, double quietSeconds) {
    std::vector<double> onsets;
    if (!sound.channels || !sound.sampleRate) return onsets;
    const size_t frames = sound.samples.size() / sound.channels;
    const size_t quietFrames = static_cast<size_t>(quietSeconds * sound.sampleRate);
    size_t quietRun = quietFrames;  // the start counts as quiet
    for (size_t frame = 0; frame < frames; ++frame) {
        bool loud = false;
        for (uint16_t channel = 0; channel < sound.channels; ++channel)
            if (std::abs(static_cast<int>(sound.samples[frame * sound.channels + channel])) > threshold) loud = true;
        if (!loud) {
            ++quietRun;
            continue;
        }
        if (quietRun >= quietFrames) onsets.push_back(static_cast<double>(frame) / sound.sampleRate);
        quietRun = 0;
    }
    return onsets;
}

int peakLevel(const PcmSound& sound) {
    int peak = 0;
    for (int16_t sample : sound.samples)
        if (std::abs(static_cast<int>(sample)) > peak) peak = std::abs(static_cast<int>(sample));
    return peak;
}
