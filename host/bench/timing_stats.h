// Timings as the bench reports them: the median of many samples and the
// spread from the 10th to the 90th percentile, which a noisy machine moves
// far less than it moves a mean.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Spread {
    double median = 0, low = 0, high = 0;  // low and high: 10th and 90th percentiles
    bool measured = false;
};

Spread spreadOf(std::vector<double> samples);
// "812 (790 to 860)" with the given number of decimals; -1 picks them by size.
std::string describeSpread(const Spread& spread, int decimals = 0);

// The processor's time-stamp counter, for timing single calls of a
// microsecond or less (the performance counter ticks at 10 MHz under Wine),
// and its rate, measured once against the performance counter.
uint64_t cycleCounter();
double nanosecondsPerCycle();
