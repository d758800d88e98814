/*
 * Supplies test numbers of two kinds: a fixed list of awkward doubles and a long sweep of ordinary
 * ones. The list is built at the first call and shared by reference from then on. The sweep is
 * built anew at each call and depends on the seed alone, so two runs with the same seed get the
 * same values in the same order.
 */
#include "fed_values.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Copies the bit pattern as it stands, which gives NaN payloads and exact denormals that no
// decimal literal spells.
double fromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

const std::vector<FedValue>& hostileValues() {
    static const std::vector<FedValue> values = {
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::quiet_NaN(), "-NaN"},
        {fromBits(0x7FF0000000000001ull), "a signalling NaN"},
        {fromBits(0xFFF8000000000001ull), "a NaN with a payload"},
        {std::numeric_limits<double>::infinity(), "+infinity"},
        {-std::numeric_limits<double>::infinity(), "-infinity"},
        {0.0, "+0"},
        {-0.0, "-0"},
        {DBL_MAX, "the largest double"},
        {-DBL_MAX, "the most negative double"},
        {DBL_MIN, "the smallest normal double"},
        {-DBL_MIN, "minus the smallest normal double"},
        {std::numeric_limits<double>::denorm_min(), "the smallest denormal"},
        {-std::numeric_limits<double>::denorm_min(), "minus the smallest denormal"},
        {fromBits(0x000FFFFFFFFFFFFFull), "the largest denormal"},
        {2147483647.0, "2^31-1"},
        {2147483648.0, "2^31"},
        {-2147483648.0, "-2^31"},
        {-2147483649.0, "-2^31-1"},
        {4294967296.0, "2^32"},
        {9007199254740992.0, "2^53"},
        {9007199254740994.0, "2^53+2, the double after 2^53"},
        {9223372036854775808.0, "2^63"},
        {-9223372036854775808.0, "-2^63"},
        {18446744073709551616.0, "2^64"},
        {1e300, "1e300"},
        {-1e300, "-1e300"},
        {0.49999999999999994, "just under one half"},
        {-0.5, "-0.5"},
        {1.0, "1"},
        {-1.0, "-1"},
    };
    return values;
}

std::vector<double> sweepValues(uint32_t seed) {
    std::vector<double> values;
    for (int whole = -17000; whole <= 17000; ++whole) values.push_back(whole);
    // Steps of 97 give 351 halves, from -16999.5 to 16950.5.
    for (int whole = -17000; whole <= 17000; whole += 97) values.push_back(whole + 0.5);
    ArbitraryWords words(seed);
    for (int i = 0; i < 2000; ++i) {
        const double unit = words.next() / 4294967296.0;  // [0, 1)
        // The first 1000 draws stay within 1e5 either side of zero, the next 500 within 1e7, the
        // last 500 within 1e9.
        const double scale = i < 1000 ? 1e5 : i < 1500 ? 1e7 : 1e9;
        values.push_back((unit * 2 - 1) * scale);
    }
    return values;
}
