/*
 * Turns interleaved 16-bit samples into the bytes of a WAV file, and measures them: where sound
 * begins after quiet, and how loud it gets. The store helpers write through a bare pointer without
 * a bounds check, so waveFileBytes sizes its buffer for header and samples before the first store.
 */
#include "wave_file.h"

#include <cstdlib>

namespace {

// Fields are stored at their offsets into a buffer sized once: growing the
// vector byte by byte made GCC see a write past a zero-sized region.
void storeTag(uint8_t* at, const char* tag) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(tag[i]);
}

// Lowest byte first, as RIFF wants: 0x1234 in two bytes becomes 34 12.
void storeLittleEndian(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> waveFileBytes(const PcmSound& sound) {
    constexpr size_t headerBytes = 44;
    const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    const uint32_t blockAlign = sound.channels * 2u;
    std::vector<uint8_t> out(headerBytes + dataBytes);
    uint8_t* at = out.data();
    storeTag(at, "RIFF");
    // The RIFF size counts what follows its own field: 4 for "WAVE", 24 for the format chunk, then
    // the data chunk with its 8-byte header. Two mono samples give 4 + 24 + 12 = 40, in a file of
    // 48 bytes.
    storeLittleEndian(at + 4, 4 + (8 + 16) + (8 + dataBytes), 4);
    storeTag(at + 8, "WAVE");
    storeTag(at + 12, "fmt ");
    storeLittleEndian(at + 16, 16, 4);
    storeLittleEndian(at + 20, 1, 2);  // PCM
    storeLittleEndian(at + 22, sound.channels, 2);
    storeLittleEndian(at + 24, sound.sampleRate, 4);
    storeLittleEndian(at + 28, sound.sampleRate * blockAlign, 4);
    storeLittleEndian(at + 32, blockAlign, 2);
    storeLittleEndian(at + 34, 16, 2);
    storeTag(at + 36, "data");
    storeLittleEndian(at + 40, dataBytes, 4);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        storeLittleEndian(at + headerBytes + 2 * i, static_cast<uint16_t>(sound.samples[i]), 2);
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
        // At 1000 frames a second and 0.05 s, a loud frame is an onset after 50 quiet ones; a
        // shorter gap belongs to the same sound.
        if (quietRun >= quietFrames) onsets.push_back(static_cast<double>(frame) / sound.sampleRate);
        quietRun = 0;
    }
    return onsets;
}

// The result is an int because -32768 has the magnitude 32768, one more than int16_t holds.
int peakLevel(const PcmSound& sound) {
    int peak = 0;
    for (int16_t sample : sound.samples)
        if (std::abs(static_cast<int>(sample)) > peak) peak = std::abs(static_cast<int>(sample));
    return peak;
}
