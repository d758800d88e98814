/*
 * Reduces samples to a median with 10th and 90th percentiles, words the result, and times short
 * stretches in processor cycles. Cycle counts become nanoseconds through a rate measured on first
 * use and then kept.
 */
#include "timing_stats.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "common/clock.h"

Spread spreadOf(std::vector<double> samples) {
    Spread spread;
    if (samples.empty()) return spread;
    std::sort(samples.begin(), samples.end());
    auto at = [&samples](double fraction) {
        // Places between two samples are interpolated: of 4 samples the median is at 1.5, halfway
        // between the second and third.
        const double place = fraction * static_cast<double>(samples.size() - 1);
        const size_t below = static_cast<size_t>(place);
        const size_t above = std::min(below + 1, samples.size() - 1);
        return samples[below] + (samples[above] - samples[below]) * (place - static_cast<double>(below));
    };
    spread.median = at(0.5);
    spread.low = at(0.1);
    spread.high = at(0.9);
    spread.measured = true;
    return spread;
}

std::string describeSpread(const Spread& spread, int decimals) {
    if (!spread.measured) return "-";
    // The median sets the decimals for all three figures: 812 gets none, 3.2 one, 0.45 two.
    if (decimals < 0) decimals = spread.median >= 10 ? 0 : spread.median >= 1 ? 1 : 2;
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f to %.*f)", decimals, spread.median, decimals, spread.low, decimals,
                  spread.high);
    return text;
}

uint64_t cycleCounter() {
    uint64_t cycles;
    // "=A" means the EDX:EAX pair only in 32-bit code.
    __asm__ volatile("rdtsc" : "=A"(cycles));
    return cycles;
}

double nanosecondsPerCycle() {
    static const double rate = [] {
        const int64_t frequency = counterTicksPerSecond(), start = counterTicks();
        const uint64_t first = cycleCounter();
        int64_t now;
        // Spins for a fifth of a second, which the first caller waits out.
        do now = counterTicks();
        while (now - start < frequency / 5);
        const uint64_t cycles = cycleCounter() - first;
        const double seconds = static_cast<double>(now - start) / static_cast<double>(frequency);
        return seconds * 1e9 / static_cast<double>(cycles);
    }();
    return rate;
}
