// The gear warning's horn: a sum of cosines whose every frequency is a whole
// number of cycles in the 28380-sample loop, so the loop has no seam.
//
// Levels are the amplitude of each cosine relative to full scale, 32768
// (dBFS); a full-scale sine reads 0 dBFS here and its RMS -3.01 dBFS.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace horn {

constexpr int sampleRate = 22050;
constexpr int sampleCount = 28380;  // 1.287 s
constexpr double fullScale = 32768.0;
constexpr double peakDbfs = -3.0;

// The horn proper: 333 cycles in the loop, 258.73 Hz, harmonics 1 to 15 (the
// 16th, 4140 Hz, would pass 4 kHz). The faint second voice that makes it buzz:
// 598 cycles, 464.6 Hz, harmonics 1 to 8 (the 9th would be 4181 Hz).
constexpr int hornCycles = 333;
constexpr int buzzCycles = 598;
constexpr double hornLevels[] = {-19.9, -14.9, -21.6, -18.3, -15.5, -24.2, -25.3, -19.3,
                                 -23.5, -29.8, -35.5, -36.5, -38.0, -39.0, -40.0};
constexpr double buzzLevels[] = {-37.0, -41.0, -44.0, -46.0, -48.0, -50.0, -51.5, -52.5};
constexpr int hornHarmonics = sizeof hornLevels / sizeof hornLevels[0];
constexpr int buzzHarmonics = sizeof buzzLevels / sizeof buzzLevels[0];

struct Partial {
    int cycles;        // whole cycles in the loop
    double amplitude;  // of full scale
    double schroederPhase;  // pi h^2 / H within its series, the low-crest phase
};

inline std::vector<Partial> partials() {
    const double pi = std::acos(-1.0);
    std::vector<Partial> list;
    auto addSeries = [&](int cycles, const double* levels, int count) {
        for (int h = 1; h <= count; ++h)
            list.push_back({cycles * h, std::pow(10.0, levels[h - 1] / 20.0), pi * h * h / count});
    };
    addSeries(hornCycles, hornLevels, hornHarmonics);
    addSeries(buzzCycles, buzzLevels, buzzHarmonics);
    return list;
}

// One turn of the loop, sampled: entry m is the angle 2 pi m / loop. Every
// partial's angle at sample n is entry cycles * n modulo the loop, exactly,
// so no rounding drifts over the loop.
struct TurnTable {
    std::vector<double> cosine, sine;
};

inline TurnTable turnTable() {
    const double pi = std::acos(-1.0);
    TurnTable table{std::vector<double>(sampleCount), std::vector<double>(sampleCount)};
    for (int m = 0; m < sampleCount; ++m) {
        table.cosine[m] = std::cos(2.0 * pi * m / sampleCount);
        table.sine[m] = std::sin(2.0 * pi * m / sampleCount);
    }
    return table;
}

// The wave with every partial at phase spread * its Schroeder phase, in units
// of full scale.
inline std::vector<double> synthesise(const std::vector<Partial>& list, const TurnTable& turns, double spread) {
    std::vector<double> wave(sampleCount, 0.0);
    for (const Partial& partial : list) {
        const double phase = spread * partial.schroederPhase;
        const double inPhase = partial.amplitude * std::cos(phase);
        const double quadrature = partial.amplitude * std::sin(phase);
        int turn = 0;
        for (int n = 0; n < sampleCount; ++n) {
            wave[n] += inPhase * turns.cosine[turn] - quadrature * turns.sine[turn];
            turn += partial.cycles;
            if (turn >= sampleCount) turn -= sampleCount;
        }
    }
    return wave;
}

inline double peakOf(const std::vector<double>& wave) {
    double peak = 0.0;
    for (double x : wave) peak = std::fmax(peak, std::fabs(x));
    return peak;
}

// The levels fix the RMS (-12.30 dBFS) but not the peak, which the phases
// set. With all partials in cosine phase (spread 0) they pile into one pulse
// above full scale; at Schroeder's phases (spread 1) the crest is near -5.5
// dBFS. The peak moves continuously between the two, so a bisection finds a
// spread whose peak is exactly -3 dBFS and no level has to give way to it.
// A fixed number of halvings keeps the result the same on every run.
inline std::vector<int16_t> hornSamples() {
    const std::vector<Partial> list = partials();
    const TurnTable turns = turnTable();
    const double wantedPeak = std::pow(10.0, peakDbfs / 20.0);
    double tooPeaky = 0.0, tooFlat = 1.0;
    for (int step = 0; step < 40; ++step) {
        const double spread = (tooPeaky + tooFlat) / 2.0;
        if (peakOf(synthesise(list, turns, spread)) > wantedPeak)
            tooPeaky = spread;
        else
            tooFlat = spread;
    }
    const std::vector<double> wave = synthesise(list, turns, tooFlat);
    std::vector<int16_t> samples(sampleCount);
    for (int n = 0; n < sampleCount; ++n) samples[n] = static_cast<int16_t>(std::lround(wave[n] * fullScale));
    return samples;
}

}  // namespace horn
