/*
 * Measures recorded sound against the sound expected, with correlation as the shared core: align
 * slides one sound along another with it, and fundamentalPeriod slides a sound along itself. The
 * routines keep no state and answer stretches they can't measure with fixed values (-200 dB or a
 * match of 0) instead of failing. Alignment compares sample by sample, so both sounds must already
 * be at one rate.
 */
#include "capture_analysis.h"

#include <cmath>
#include <cstdlib>

Samples resampled(const Samples& samples, int fromRate, int toRate) {
    constexpr int halfTaps = 16;
    const double pi = std::acos(-1.0);
    const size_t count = size_t(double(samples.size()) * toRate / fromRate);
    Samples out(count);
    for (size_t j = 0; j < count; ++j) {
        const double t = double(j) * fromRate / toRate;  // position in the input, in samples
        const long centre = long(std::floor(t));
        double sum = 0.0;
        // Takes 32 input samples around t. From 22050 to 44100, output 3 lies at t = 1.5, so i
        // runs from -14 to 17 and the negative ones are skipped, which treats the sound as silent
        // outside its ends.
        for (long i = centre - halfTaps + 1; i <= centre + halfTaps; ++i) {
            if (i < 0 || i >= long(samples.size())) continue;
            const double x = t - double(i);
            const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
            const double window = 0.5 + 0.5 * std::cos(pi * x / halfTaps);  // Hann, over the taps
            sum += samples[i] * sinc * window;
        }
        // Interpolation can overshoot between loud samples, so the sum is clamped before the cast,
        // which would otherwise wrap.
        out[j] = int16_t(std::lround(std::fmax(-32768.0, std::fmin(32767.0, sum))));
    }
    return out;
}

double rmsDbfs(const Samples& samples, size_t from, size_t count) {
    if (count == 0 || from + count > samples.size()) return -200.0;
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / count) / 32768.0;
    return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
}

// Dividing by both energies makes loudness drop out: a copy at half volume still scores 1, an
// inverted one -1. The mean is not removed, so a constant offset counts as likeness.
double correlation(const Samples& a, size_t aFrom, const Samples& b, size_t bFrom, size_t count) {
    if (count == 0 || aFrom + count > a.size() || bFrom + count > b.size()) return 0.0;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double x = a[aFrom + i], y = b[bFrom + i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

Alignment align(const Samples& recording, const Samples& sound, size_t from, size_t to, size_t count) {
    Alignment best;
    for (size_t at = from; at <= to; ++at) {
        const double match = correlation(recording, at, sound, 0, count);
        // Strictly greater, so the earliest of equal matches wins, and with no positive match the
        // result stays at 0 with match 0.
        if (match > best.match) best = {at, match};
    }
    return best;
}

size_t firstLoudSample(const Samples& recording, int threshold) {
    for (size_t i = 0; i < recording.size(); ++i)
        if (std::abs(int(recording[i])) > threshold) return i;
    return recording.size();
}

// minPeriod must be at least 1, since the lag below it is also an index. The samples should reach
// from + maxPeriod + 1 + count, because lags that run past the end score 0.
double fundamentalPeriod(const Samples& samples, size_t from, size_t count, int minPeriod, int maxPeriod) {
    // The first lag whose self-similarity comes within 5% of the best: a
    // multiple of the period matches about as well as the period itself.
    std::vector<double> similarity(maxPeriod + 2, 0.0);
    double best = 0.0;
    for (int lag = minPeriod - 1; lag <= maxPeriod + 1; ++lag) {
        similarity[lag] = correlation(samples, from, samples, from + lag, count);
        // The two outer lags serve only as neighbours for the peak test and must not set the best.
        if (lag >= minPeriod && lag <= maxPeriod && similarity[lag] > best) best = similarity[lag];
    }
    for (int lag = minPeriod; lag <= maxPeriod; ++lag) {
        if (similarity[lag] < 0.95 * best || similarity[lag] < similarity[lag - 1] ||
            similarity[lag] < similarity[lag + 1])
            continue;
        // The peak lies between whole samples: fit a parabola through it and its neighbours.
        const double left = similarity[lag - 1], centre = similarity[lag], right = similarity[lag + 1];
        const double bend = left - 2.0 * centre + right;
        // With 0.90, 1.00 and 0.96 around lag 100, bend is -0.14 and the result 100.21, leaning
        // towards the higher neighbour. Three equal values give no bend, so the whole lag stands.
        return bend < 0.0 ? lag + 0.5 * (left - right) / bend : lag;
    }
    return 0.0;
}
