// Double arithmetic that gives IEEE double results whatever x87 state the host
// left. Hosts that use Direct3D commonly leave the x87 at 24-bit precision,
// and any host may leave another rounding mode; a gauge sets what it needs
// around its arithmetic and hands the host its own control word back.
//
// Loading the control word (FLDCW) stalls the processor, so it is loaded only
// when the host's word differs from what the arithmetic needs; under the usual
// Windows word (53-bit precision, round to nearest) nothing is loaded at all.
// Conversions to integers never touch it: they read the double's bits.
//
// The modules run on Pentium-class processors: x87 only, no FISTTP (SSE3), and
// no compiler helpers, so conversions to integers are done here.
#pragma once

#include <stdint.h>

using X87ControlWord = uint16_t;

constexpr X87ControlWord x87PrecisionMask = 0x0300;
constexpr X87ControlWord x87Precision53Bits = 0x0200;
constexpr X87ControlWord x87RoundingMask = 0x0C00;  // round to nearest is 0

// Read back at the width it was stored: a wider load of a just-stored word
// cannot be forwarded from the store and waits for it to reach the cache.
inline X87ControlWord readX87ControlWord() {
    X87ControlWord stored;
    uint32_t word;
    __asm__ volatile("fnstcw %1\n\tmovzwl %1, %0" : "=r"(word), "=m"(stored) : : "memory");
    return static_cast<X87ControlWord>(word);
}

inline void loadX87ControlWord(X87ControlWord word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }

// The host's word with 53-bit precision and round to nearest; its other bits
// (the exception masks) stay as the host has them.
constexpr X87ControlWord doubleArithmeticWord(X87ControlWord host) {
    return static_cast<X87ControlWord>((host & ~(x87PrecisionMask | x87RoundingMask)) | x87Precision53Bits);
}

// 53-bit precision and round to nearest already.
constexpr bool suitsDoubleArithmetic(X87ControlWord word) {
    // In 32 bits: 16-bit operations carry a prefix that slows their decoding.
    return (uint32_t{word} & uint32_t{x87PrecisionMask | x87RoundingMask}) == uint32_t{x87Precision53Bits};
}

// Returns the host's word for leaveDoubleArithmetic.
inline X87ControlWord enterDoubleArithmetic() {
    const X87ControlWord host = readX87ControlWord();
    if (!suitsDoubleArithmetic(host)) loadX87ControlWord(doubleArithmeticWord(host));
    return host;
}

inline void leaveDoubleArithmetic(X87ControlWord host) {
    if (!suitsDoubleArithmetic(host)) loadX87ControlWord(host);
}

// Makes the compiler finish computing a value (and round it to a double in
// memory) before the next statement, so it cannot slip past a control word change.
inline void settleDouble(double& value) { __asm__ volatile("" : "+m"(value)); }

namespace x87_detail {

constexpr uint64_t mantissaBits = 0x000FFFFFFFFFFFFFull;
constexpr uint64_t impliedOne = 0x0010000000000000ull;
constexpr uint64_t minusTwoToThe63 = 0xC3E0000000000000ull;

inline uint64_t bitsOf(double value) {
    union {
        double value;
        uint64_t bits;
    } pun = {value};
    return pun.bits;
}

// The whole part of |value| for 0 <= exponent <= 62, from the significand.
inline uint64_t wholeMagnitude(uint64_t bits, int32_t exponent) {
    const uint64_t significand = (bits & mantissaBits) | impliedOne;
    return exponent >= 52 ? significand << (exponent - 52) : significand >> (52 - exponent);
}

}  // namespace x87_detail

// Truncation toward zero, whatever the rounding mode, read from the double's
// bits. Returns false, leaving *whole untouched, for NaN and for values whose
// truncation needs more than 64 bits.
inline bool truncateToInt64(double value, int64_t* whole) {
    const uint64_t bits = x87_detail::bitsOf(value);
    const int32_t exponent = static_cast<int32_t>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < 0) {  // below 1 in magnitude, zeros and denormals included
        *whole = 0;
        return true;
    }
    if (exponent > 62) {  // 2^63 and beyond, infinities and NaN; only -2^63 itself fits
        if (bits != x87_detail::minusTwoToThe63) return false;
        *whole = INT64_MIN;
        return true;
    }
    const int64_t magnitude = static_cast<int64_t>(x87_detail::wholeMagnitude(bits, exponent));
    *whole = (bits >> 63) ? -magnitude : magnitude;
    return true;
}

// For values known to lie inside the 32-bit range; any other value (NaN
// included) gives INT32_MIN, the x87's own answer for a number out of range.
inline int32_t truncateToInt32(double value) {
    const uint64_t bits = x87_detail::bitsOf(value);
    const int32_t exponent = static_cast<int32_t>((bits >> 52) & 0x7FF) - 1023;
    if (exponent < 0) return 0;
    if (exponent > 30) return INT32_MIN;
    const int32_t magnitude = static_cast<int32_t>(x87_detail::wholeMagnitude(bits, exponent));
    return (bits >> 63) ? -magnitude : magnitude;
}
