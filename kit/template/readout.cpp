// The readout: the shown variable as a whole number.
#include "gauge.h"

#include <windows.h>

#include "frame/x87_arithmetic.h"

namespace {

// The most the readout's six characters hold; past them it reads "------",
// since a longer text would overrun the host's buffer.
constexpr int64_t largestShown = 999999;
constexpr int64_t smallestShown = -99999;

}  // namespace

// The host passes the value of the element's first source. Truncation leaves
// the host's x87 state as it found it; NaN and values too large read "------".
double HOST_CALL readoutText(double shownValue) {
    int64_t whole = 0;
    if (truncateToInt64(shownValue, &whole) && whole >= smallestShown && whole <= largestShown)
        wsprintfA(readout.textBuffer, "%d", static_cast<int>(whole));
    else
        wsprintfA(readout.textBuffer, "------");
    return shownValue;
}
