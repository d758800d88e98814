// The floating-point state a host hands a gauge routine and expects back: the
// x87 control word, the x87 register stack depth and, where the processor and
// the system have SSE, MXCSR. The modules use no SSE, but a host may, so a
// module that changed MXCSR would break the host's arithmetic.
#pragma once

#include <cstdint>
#include <string>


struct FpuState {
    uint16_t controlWord = 0;
    uint16_t stackTop = 0;  // TOP of the x87 status word: a pushed value left behind moves it
    uint32_t mxcsr = 0;     // 0 when the machine has no SSE
};

bool hasMxcsr();
// The control bits of MXCSR (masks, rounding, flush-to-zero, denormals-are-zero):
// the six exception flags below them are sticky status that any code may set.
uint32_t mxcsrControl(uint32_t mxcsr);
FpuState readFpuState();
void restoreFpuState(const FpuState& state);  // control word and MXCSR; the stack is the caller's

// What changed between two states, in words ("the x87 control word 0x027F became 0x007F"), or "".
std::string describeFpuChange(const FpuState& before, const FpuState& after);

// An x87 mode a host may run its panel in.
struct HostFpuMode {
    const char* name;
    uint16_t controlWord;
};
// The usual mode first (53-bit precision, round to nearest, exceptions masked),
// then 24-bit precision (what Direct3D leaves), 64-bit precision and the other
// rounding modes.
extern const HostFpuMode hostFpuModes[];
extern const int hostFpuModeCount;
