// The gear warning as the built Brenlow.gau holds it: the WAV resource
// GEAR_WARNING under US English, its RIFF layout byte by byte, and the sound
// itself measured by numbers.
//
// Levels in dBFS are relative to full scale, 32768: a sinusoid's level is its
// amplitude over 32768 (so a full-scale sine is 0 dBFS and its RMS -3.01
// dBFS), an RMS or a peak is that value over 32768.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "module_resources.h"

namespace {

constexpr WORD usEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr size_t fileBytes = 56872;
constexpr size_t samplesAt = 44;
constexpr int sampleRate = 22050;
constexpr int sampleCount = 28380;
constexpr int hornCycles = 333;  // 258.73 Hz
constexpr int buzzCycles = 598;  // 464.63 Hz
constexpr int hornHarmonics = 15;
constexpr int buzzHarmonics = 8;  // the 9th, 4181 Hz, would pass 4 kHz

constexpr uint32_t fourCC(const char (&tag)[5]) {
    return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 | uint32_t(uint8_t(tag[2])) << 16 |
           uint32_t(uint8_t(tag[3])) << 24;
}

double dbfs(double value) { return 20.0 * std::log10(value / 32768.0); }
double hertz(int bin) { return double(bin) * sampleRate / sampleCount; }

// Read once for the whole program: the spectrum takes a moment.
class GearWarning : public testing::Test {
protected:
    static void SetUpTestSuite() {
        HMODULE module = loadLibraryByUtf8Path(gaugeModulePath());
        if (!module) return;
        wave = resourceBytes(module, "WAV", "GEAR_WARNING", usEnglish);
        FreeLibrary(module);
        if (wave.size() < samplesAt + 2 * sampleCount) return;
        samples.resize(sampleCount);
        for (int n = 0; n < sampleCount; ++n)
            samples[n] = int16_t(littleEndian16(wave, samplesAt + 2 * size_t(n)));
    }

    void SetUp() override {
        ASSERT_EQ(wave.size(), fileBytes) << "WAV resource GEAR_WARNING, language 0x0409, in " << gaugeModulePath();
    }

    static std::vector<uint8_t> wave;
    static std::vector<int16_t> samples;
};

std::vector<uint8_t> GearWarning::wave;
std::vector<int16_t> GearWarning::samples;

TEST_F(GearWarning, IsAMono16BitPcmRiffWaveWithOneLoopOverTheWholeSample) {
    constexpr size_t sampler = 56812;
    const struct {
        const char* field;
        size_t offset, bytes;
        uint32_t value;
    } layout[] = {
        {"RIFF identifier", 0, 4, fourCC("RIFF")},
        {"RIFF size", 4, 4, 56864},
        {"form", 8, 4, fourCC("WAVE")},
        {"fmt identifier", 12, 4, fourCC("fmt ")},
        {"fmt size", 16, 4, 16},
        {"format tag (PCM)", 20, 2, 1},
        {"channels", 22, 2, 1},
        {"samples per second", 24, 4, 22050},
        {"bytes per second", 28, 4, 44100},
        {"block align", 32, 2, 2},
        {"bits per sample", 34, 2, 16},
        {"data identifier", 36, 4, fourCC("data")},
        {"data size", 40, 4, 56760},
        {"smpl identifier", 56804, 4, fourCC("smpl")},
        {"smpl size", 56808, 4, 60},
        {"manufacturer", sampler + 0, 4, 0},
        {"product", sampler + 4, 4, 0},
        {"sample period (ns)", sampler + 8, 4, 45351},
        {"MIDI unity note", sampler + 12, 4, 60},
        {"MIDI pitch fraction", sampler + 16, 4, 0},
        {"SMPTE format", sampler + 20, 4, 0},
        {"SMPTE offset", sampler + 24, 4, 0},
        {"sample loops", sampler + 28, 4, 1},
        {"sampler data bytes", sampler + 32, 4, 0},
        {"loop identifier", sampler + 36, 4, 0},
        {"loop type (forward)", sampler + 40, 4, 0},
        {"loop start", sampler + 44, 4, 0},
        {"loop end", sampler + 48, 4, sampleCount - 1},
        {"loop fraction", sampler + 52, 4, 0},
        {"loop play count (endless)", sampler + 56, 4, 0},
    };
    size_t covered = 0;
    for (const auto& field : layout) {
        const uint32_t stored = field.bytes == 4 ? littleEndian32(wave, field.offset) : littleEndian16(wave, field.offset);
        EXPECT_EQ(stored, field.value) << field.field << " at offset " << field.offset;
        covered += field.bytes;
    }
    EXPECT_EQ(covered, fileBytes - 2 * sampleCount) << "the table should cover every byte but the samples";
}

// The sound repeats exactly over the sample: every partial makes a whole
// number of cycles in it, 333 h for the horn and 598 h for the buzz. So the
// discrete Fourier transform over the whole sample, with no window, puts each
// partial on one bin (k = 333 h, 598 h) with nothing leaking beside it, and
// 2 |X[k]| / N is its amplitude. A Hann window would only smear each line over
// three bins and cost 6 dB of scaling to undo.
class Spectrum {
public:
    explicit Spectrum(const std::vector<int16_t>& samples) : amplitude_(sampleCount / 2 + 1) {
        std::vector<double> cosine(sampleCount), sine(sampleCount);
        const double pi = std::acos(-1.0);
        for (int m = 0; m < sampleCount; ++m) {
            cosine[m] = std::cos(2.0 * pi * m / sampleCount);
            sine[m] = std::sin(2.0 * pi * m / sampleCount);
        }
        for (int k = 0; k <= sampleCount / 2; ++k) {
            double re = 0.0, im = 0.0;
            int turn = 0;  // k n modulo N, so the angle is exact at every n
            for (int n = 0; n < sampleCount; ++n) {
                re += samples[n] * cosine[turn];
                im -= samples[n] * sine[turn];
                turn += k;
                if (turn >= sampleCount) turn -= sampleCount;
            }
            amplitude_[k] = 2.0 * std::hypot(re, im) / sampleCount;
        }
    }
    double levelAt(int bin) const { return dbfs(amplitude_[bin]); }
    int bins() const { return int(amplitude_.size()); }

private:
    std::vector<double> amplitude_;
};

bool onHornOrBuzz(int bin) {
    return (bin % hornCycles == 0 && bin / hornCycles >= 1 && bin / hornCycles <= hornHarmonics) ||
           (bin % buzzCycles == 0 && bin / buzzCycles >= 1 && bin / buzzCycles <= buzzHarmonics);
}

enum class Check { within, atMost };

struct Figure {
    std::string name;
    double measured;
    double expected;
    double tolerance;  // within: |measured - expected| <= tolerance; atMost: measured <= expected
    Check check;

    bool passes() const {
        return check == Check::within ? std::fabs(measured - expected) <= tolerance : measured <= expected;
    }
    std::string expectation() const {
        char text[64];
        if (check == Check::within)
            std::snprintf(text, sizeof text, "%.2f +- %.2f", expected, tolerance);
        else
            std::snprintf(text, sizeof text, "at most %.2f", expected);
        return text;
    }
};

TEST_F(GearWarning, SoundsASteadyBuzzingHornAtTheGivenLevels) {
    const double hornLevels[10] = {-19.9, -14.9, -21.6, -18.3, -15.5, -24.2, -25.3, -19.3, -23.5, -29.8};
    // What the rounding to 16 bits leaves is near -140 dBFS a bin; one LSB
    // as a sinusoid is -90.3 dBFS. Anything above this floor was put there.
    constexpr double floorDbfs = -90.0;
    constexpr int window = 1102;  // 50 ms is 1102.5 samples; the shorter run is the stricter

    const Spectrum spectrum(samples);
    std::vector<Figure> figures;
    char name[96];
    for (int h = 1; h <= hornHarmonics; ++h) {
        std::snprintf(name, sizeof name, "horn harmonic %d, %.1f Hz (dBFS)", h, hertz(hornCycles * h));
        if (h <= 10)
            figures.push_back({name, spectrum.levelAt(hornCycles * h), hornLevels[h - 1], 0.1, Check::within});
        else
            figures.push_back({name, spectrum.levelAt(hornCycles * h), -36.5, 4.5, Check::within});  // -32 to -41
    }
    for (int h = 1; h <= buzzHarmonics; ++h) {
        std::snprintf(name, sizeof name, "buzz harmonic %d, %.1f Hz (dBFS)", h, hertz(buzzCycles * h));
        figures.push_back({name, spectrum.levelAt(buzzCycles * h), -43.0, 10.0, Check::within});  // -33 to -53
    }

    const int fourKilohertz = int(4000.0 * sampleCount / sampleRate);  // last bin at or below 4 kHz
    double strayBelow = -400.0, strayAbove = -400.0;
    for (int bin = 1; bin < spectrum.bins(); ++bin) {
        if (bin > fourKilohertz)
            strayAbove = std::max(strayAbove, spectrum.levelAt(bin));
        else if (!onHornOrBuzz(bin))
            strayBelow = std::max(strayBelow, spectrum.levelAt(bin));
    }
    figures.push_back({"strongest component above 4 kHz (dBFS)", strayAbove, floorDbfs, 0, Check::atMost});
    figures.push_back({"strongest other component up to 4 kHz (dBFS)", strayBelow, floorDbfs, 0, Check::atMost});

    double sum = 0.0, squares = 0.0;
    int peak = 0, fullScale = 0, widestStep = 0;
    for (int n = 0; n < sampleCount; ++n) {
        const int s = samples[n];
        sum += s;
        squares += double(s) * s;
        peak = std::max(peak, std::abs(s));
        fullScale += s >= 32767 || s <= -32767;
        if (n > 0) widestStep = std::max(widestStep, std::abs(s - samples[n - 1]));
    }
    figures.push_back({"DC offset (dBFS)", dbfs(std::max(std::fabs(sum / sampleCount), 1e-9)), floorDbfs, 0,
                       Check::atMost});
    figures.push_back({"RMS, whole sound (dBFS)", dbfs(std::sqrt(squares / sampleCount)), -12.3, 0.1, Check::within});

    // Every run of 50 ms, those across the loop's seam included.
    double runSquares = 0.0;
    for (int n = 0; n < window; ++n) runSquares += double(samples[n]) * samples[n];
    double quietest = runSquares, loudest = runSquares;
    for (int start = 1; start < sampleCount; ++start) {
        const double leaving = samples[start - 1], entering = samples[(start + window - 1) % sampleCount];
        runSquares += entering * entering - leaving * leaving;
        quietest = std::min(quietest, runSquares);
        loudest = std::max(loudest, runSquares);
    }
    figures.push_back({"RMS, quietest 50 ms (dBFS)", dbfs(std::sqrt(quietest / window)), -12.3, 0.4, Check::within});
    figures.push_back({"RMS, loudest 50 ms (dBFS)", dbfs(std::sqrt(loudest / window)), -12.3, 0.4, Check::within});
    figures.push_back({"peak (dBFS)", dbfs(peak), -3.0, 0.1, Check::within});
    figures.push_back({"samples at full scale (count)", double(fullScale), 0, 0, Check::within});
    figures.push_back({"step across the loop seam (LSB)", double(std::abs(samples[0] - samples[sampleCount - 1])),
                       double(widestStep), 0, Check::atMost});

    std::printf("%-46s %10s   %s\n", "figure", "measured", "expected");
    for (const Figure& figure : figures)
        std::printf("%-46s %10.2f   %s%s\n", figure.name.c_str(), figure.measured, figure.expectation().c_str(),
                    figure.passes() ? "" : "   <-- off");
    for (const Figure& figure : figures)
        EXPECT_TRUE(figure.passes()) << figure.name << ": measured " << figure.measured << ", expected "
                                     << figure.expectation();
}

}  // namespace
