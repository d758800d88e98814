/*
 * Reads the performance counter and divides it by its rate to get seconds; the rate is asked for
 * once, on first use.
 */
#include "clock.h"

#include <windows.h>

int64_t counterTicks() {
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t counterTicksPerSecond() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    return frequency;
}

double secondsNow() { return static_cast<double>(counterTicks()) / static_cast<double>(counterTicksPerSecond()); }
