// Makes the Brenlow gauge's aural gear warning, the resource GEAR_WARNING of
// type WAV: 1.287 s (28380 samples) of a steady buzzing horn, mono 16-bit PCM
// at 22050 samples a second, as a 56872-byte RIFF/WAVE file.
//
// The horn is a sum of cosines (gear_warning_horn.h): harmonics 1 to 15 of
// 258.73 Hz (333 cycles in the sample) at
//   -19.9 -14.9 -21.6 -18.3 -15.5 -24.2 -25.3 -19.3 -23.5 -29.8
//   -35.5 -36.5 -38.0 -39.0 -40.0 dBFS,
// and a faint buzz, harmonics 1 to 8 of 464.6 Hz (598 cycles) at
//   -37 -41 -44 -46 -48 -50 -51.5 -52.5 dBFS,
// each level the cosine's amplitude relative to full scale, 32768. Nothing
// lies above 4 kHz. The levels give an RMS of -12.30 dBFS; the phases are set
// so the peak is -3.0 dBFS. Every partial makes whole cycles in the sample,
// so the level is the same throughout, there is no fade, and the sampler
// chunk's loop over the whole sample has no seam.
//
// Layout: "RIFF" size 56864 "WAVE"; "fmt " 16 bytes (PCM, mono, 22050,
// 44100 bytes a second, block align 2, 16 bits); "data" 56760 bytes; "smpl"
// 60 bytes, one endless forward loop from sample 0 to 28379.
//
// Rebuilt byte for byte (double arithmetic, a fixed bisection, rounding to
// nearest) by
//   make_gear_warning OUT.wav
// which the build runs to make gear_lights' resource gear_warning.wav.
#include <cstdio>

#include "bitmap_file.h"
#include "gear_warning_horn.h"

namespace {

constexpr uint32_t channels = 1;
constexpr uint32_t bytesPerSample = 2;
constexpr uint32_t dataBytes = horn::sampleCount * bytesPerSample;
constexpr uint32_t samplerBytes = 60;
constexpr uint32_t riffBytes = 4 + (8 + 16) + (8 + dataBytes) + (8 + samplerBytes);
static_assert(riffBytes == 56864, "the RIFF size the resource is known by");

// The sampler record counts time in nanoseconds a sample, truncated.
constexpr uint32_t samplePeriodNs = 1000000000u / horn::sampleRate;
constexpr uint32_t middleC = 60;

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    putLittleEndian(out, riffBytes, 4);
    putTag(out, "WAVE");

    putTag(out, "fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, channels, 2);
    putLittleEndian(out, horn::sampleRate, 4);
    putLittleEndian(out, horn::sampleRate * channels * bytesPerSample, 4);
    putLittleEndian(out, channels * bytesPerSample, 2);
    putLittleEndian(out, 8 * bytesPerSample, 2);

    putTag(out, "data");
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : samples) putLittleEndian(out, static_cast<uint16_t>(sample), 2);

    putTag(out, "smpl");
    putLittleEndian(out, samplerBytes, 4);
    putLittleEndian(out, 0, 4);  // manufacturer
    putLittleEndian(out, 0, 4);  // product
    putLittleEndian(out, samplePeriodNs, 4);
    putLittleEndian(out, middleC, 4);  // the sample plays at its own pitch
    putLittleEndian(out, 0, 4);        // pitch fraction
    putLittleEndian(out, 0, 4);        // SMPTE format
    putLittleEndian(out, 0, 4);        // SMPTE offset
    putLittleEndian(out, 1, 4);        // loops
    putLittleEndian(out, 0, 4);        // sampler data bytes
    putLittleEndian(out, 0, 4);        // loop identifier
    putLittleEndian(out, 0, 4);        // forward
    putLittleEndian(out, 0, 4);        // first sample
    putLittleEndian(out, horn::sampleCount - 1, 4);  // last sample, inclusive
    putLittleEndian(out, 0, 4);                      // fraction
    putLittleEndian(out, 0, 4);                      // play count: endless
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gear_warning OUT.wav\n");
        return 2;
    }
    const std::vector<uint8_t> file = waveFile(horn::hornSamples());
    if (file.size() != 8 + riffBytes) {
        std::fprintf(stderr, "make_gear_warning: made %u bytes, not %u\n", static_cast<unsigned>(file.size()),
                     static_cast<unsigned>(8 + riffBytes));
        return 1;
    }
    if (!writeFile(argv[1], file)) {
        std::fprintf(stderr, "make_gear_warning: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
