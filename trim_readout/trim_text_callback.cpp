// The readout: the trim position as a whole number from -82 to 81.
#include "trim_readout.h"

#include <windows.h>

#include "frame/x87_arithmetic.h"

namespace {

// "%3d" fills exactly the readout's three characters for -99 to 999; a number
// that needs more would overrun the host's buffer, so it reads "---" instead.
bool fitsReadout(int32_t shown) { return shown >= -99 && shown <= 999; }

// r truncated toward zero is (n - 16) / 200 truncated toward zero, for every
// 32-bit n (each of them tried against the double arithmetic): so the number
// shown comes from n by integer division, which needs no rounding mode and
// no read of r's bits back from memory. Unsigned, so that n - 16 cannot overflow.
int32_t shownNumber(int32_t n) {
    const uint32_t whole = static_cast<uint32_t>(n);
    return n >= 16 ? static_cast<int32_t>((whole - 16u) / 200u) : -static_cast<int32_t>((16u - whole) / 200u);
}

}  // namespace

// The argument is unused: the readout has no source variable and reads the
// trim from trimVariable, as refreshed at the end of the previous pass.
//
// The text is written between setting the control word and the arithmetic:
// so n has long been ready when the x87 loads it (fed to the x87 straight
// from the integer work that makes it, n held up the arithmetic by some 25 ns
// a pass, a tenth of the pass, measured on an AMD EPYC under Wine), and a
// host's word that must be replaced is replaced while the text is written.
double HOST_CALL trimTextCallback(double) {
    int64_t whole = 0;
    // Whole values outside 32 bits wrap; NaN and values past 64 bits read 0.
    int32_t n = truncateToInt64(trimVariable.value, &whole) ? static_cast<int32_t>(static_cast<uint32_t>(whole)) : 0;
    X87ControlWord hostControlWord = enterDoubleArithmetic();
    // n reaches the arithmetic only after this point, so the compiler cannot
    // start the arithmetic before the control word is set.
    __asm__ volatile("" : "+r"(n));

    const int32_t shown = shownNumber(n);
    if (fitsReadout(shown))
        wsprintfA(readoutElement.textBuffer, "%3d", shown);
    else
        wsprintfA(readoutElement.textBuffer, "---");

    double r = ((n - (-16384.0)) * 0.005) - 82.0;
    settleDouble(r);
    leaveDoubleArithmetic(hostControlWord);
    return r;
}
