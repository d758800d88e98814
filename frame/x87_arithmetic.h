// Double arithmetic that gives IEEE double results whatever x87 state the host
// left. Hosts that use Direct3D commonly leave the x87 at 24-bit precision,
// and any host may leave another rounding mode; a gauge sets what it needs
// around its arithmetic and hands the host its own control word back.
//
// The modules run on Pentium-class processors: x87 only, no FISTTP (SSE3), and
// no compiler helpers, so conversions to integers are done here.
#pragma once

#include <stdint.h>

using X87ControlWord = uint16_t;

constexpr X87ControlWord x87PrecisionMask = 0x0300;
constexpr X87ControlWord x87Precision53Bits = 0x0200;
constexpr X87ControlWord x87RoundingMask = 0x0C00;
constexpr X87ControlWord x87RoundTowardZero = 0x0C00;

inline X87ControlWord readX87ControlWord() {
    X87ControlWord word;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

inline void loadX87ControlWord(X87ControlWord word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }

// 53-bit precision, round to nearest; returns the host's word for leaveDoubleArithmetic.
inline X87ControlWord enterDoubleArithmetic() {
    X87ControlWord host = readX87ControlWord();
    loadX87ControlWord(static_cast<X87ControlWord>((host & ~(x87PrecisionMask | x87RoundingMask)) | x87Precision53Bits));
    return host;
}

inline void leaveDoubleArithmetic(X87ControlWord host) { loadX87ControlWord(host); }

// Makes the compiler finish computing a value (and round it to a double in
// memory) before the next statement, so it cannot slip past a control word change.
inline void settleDouble(double& value) { __asm__ volatile("" : "+m"(value)); }

// Truncation toward zero, whatever the rounding mode. Returns false, leaving
// *whole untouched, for NaN and for values whose truncation needs more than 64 bits.
inline bool truncateToInt64(double value, int64_t* whole) {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
    X87ControlWord saved = readX87ControlWord();
    X87ControlWord chop = static_cast<X87ControlWord>(saved | x87RoundTowardZero);
    loadX87ControlWord(chop);
    __asm__ volatile("fistpll %0" : "=m"(*whole) : "t"(value) : "st", "memory");
    loadX87ControlWord(saved);
    return true;
}

// For values known to lie well inside the 32-bit range.
inline int32_t truncateToInt32(double value) {
    int32_t whole;
    X87ControlWord saved = readX87ControlWord();
    X87ControlWord chop = static_cast<X87ControlWord>(saved | x87RoundTowardZero);
    loadX87ControlWord(chop);
    __asm__ volatile("fistpl %0" : "=m"(whole) : "t"(value) : "st", "memory");
    loadX87ControlWord(saved);
    return whole;
}
