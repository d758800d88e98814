/*
 * Reads, compares and restores the processor's floating-point state around calls into a module,
 * and lists the x87 modes to try. A caller takes one state before a call and one after, hands both
 * to the comparison, and puts the first back if words come out. Nothing is kept between calls
 * except the answer to whether SSE can be used.
 */
#include "fpu_state.h"

#include <windows.h>

#include <cstdio>

namespace {

uint16_t statusWord() {
    uint16_t word;
    __asm__ volatile("fnstsw %0" : "=m"(word) : : "memory");
    return word;
}

// TOP is bits 11 to 13 of the status word and counts down on a push: one push onto an empty stack
// takes it from 0 to 7, status 0x3800.
uint16_t stackTopOf(uint16_t status) { return static_cast<uint16_t>((status >> 11) & 7); }

bool cpuHasSse() {
    uint32_t a = 1, b, c = 0, d;
    __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
    return (d >> 25) & 1;
}

std::string hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

// Comparing raw values would report ordinary arithmetic: 0x1FA0 differs from 0x1F80 only by the
// sticky inexact flag, and both give 0x1F80 here.
uint32_t mxcsrControl(uint32_t mxcsr) { return mxcsr & 0xFFC0; }

// Both the processor and the system must support SSE: a system that does not
// save the SSE registers faults on stmxcsr.
bool hasMxcsr() {
    static const bool present = cpuHasSse() && IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE);
    return present;
}

FpuState readFpuState() {
    FpuState state;
    __asm__ volatile("fnstcw %0" : "=m"(state.controlWord) : : "memory");
    state.stackTop = stackTopOf(statusWord());
    // Without SSE the field keeps its 0, so two such states compare equal.
    if (hasMxcsr()) __asm__ volatile("stmxcsr %0" : "=m"(state.mxcsr) : : "memory");
    return state;
}

void restoreFpuState(const FpuState& state) {
    // The flags are cleared first, since one left set would trap at a later x87 instruction if the
    // loaded word unmasks it.
    __asm__ volatile("fclex\n\tfldcw %0" : : "m"(state.controlWord) : "memory");
    if (hasMxcsr()) __asm__ volatile("ldmxcsr %0" : : "m"(state.mxcsr) : "memory");
}

std::string describeFpuChange(const FpuState& before, const FpuState& after) {
    std::string change;
    auto add = [&change](const std::string& what) { change += (change.empty() ? "" : ", ") + what; };
    if (before.controlWord != after.controlWord)
        add("the x87 control word " + hex4(before.controlWord) + " became " + hex4(after.controlWord));
    if (mxcsrControl(before.mxcsr) != mxcsrControl(after.mxcsr))
        add("MXCSR " + hex4(before.mxcsr) + " became " + hex4(after.mxcsr));
    // TOP wraps at 8. From 0 to 7 gives 1, one value left behind; from 0 to 1 gives 7, which is
    // read as 8 - 7 = 1 value too many popped.
    const int moved = (before.stackTop - after.stackTop + 8) % 8;  // values pushed and left behind
    if (moved > 0 && moved <= 4)
        add(std::to_string(moved) + " value(s) left on the x87 register stack");
    else if (moved > 4)
        add(std::to_string(8 - moved) + " value(s) taken off the x87 register stack that it never pushed");
    return change;
}

// Exceptions masked in every mode: hosts run with them masked, and an
// unmasked one would be the host's fault, not the module's.
const HostFpuMode hostFpuModes[] = {
    {"53-bit precision, round to nearest", 0x027F},
    {"24-bit precision, round to nearest", 0x007F},
    {"64-bit precision, round to nearest", 0x037F},
    {"53-bit precision, round down", 0x067F},
    {"53-bit precision, round up", 0x0A7F},
    {"53-bit precision, round toward zero", 0x0E7F},
    {"24-bit precision, round toward zero", 0x0C7F},
};
const int hostFpuModeCount = sizeof hostFpuModes / sizeof hostFpuModes[0];
