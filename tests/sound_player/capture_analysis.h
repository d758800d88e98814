// Comparing a recording of what was played with the sound that was meant to
// play: 16-bit mono samples, the recording starting somewhere before the
// sound. The sound is first brought to the recording's rate (resampled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Samples = std::vector<int16_t>;

// The samples at another rate, by windowed-sinc interpolation: exact enough
// for sounds well below half the lower rate.
Samples resampled(const Samples& samples, int fromRate, int toRate);

// Root mean square of `count` samples from `from`, in dB of full scale
// (32768); -200 for silence or an empty stretch.
double rmsDbfs(const Samples& samples, size_t from, size_t count);

// Normalised correlation (-1 to 1) of `count` samples of `a` from `aFrom` with
// `b` from `bFrom`; 0 when either stretch is silent or runs past its end.
double correlation(const Samples& a, size_t aFrom, const Samples& b, size_t bFrom, size_t count);

struct Alignment {
    size_t at = 0;       // where in the recording the sound's first sample lies
    double match = 0.0;  // the correlation there
};

// The best place in [from, to] of the recording for the first `count` samples of `sound`.
Alignment align(const Samples& recording, const Samples& sound, size_t from, size_t to, size_t count);

// The first sample louder than `threshold`, or the recording's size.
size_t firstLoudSample(const Samples& recording, int threshold);

// The fundamental period in samples (to a fraction) of `count` samples from
// `from`: the strongest self-similarity between minPeriod and maxPeriod.
double fundamentalPeriod(const Samples& samples, size_t from, size_t count, int minPeriod, int maxPeriod);
