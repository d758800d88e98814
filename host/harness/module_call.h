// Every call from the checker into a module's code goes through here: a
// routine, a callback or a mouse handler, called the host's way (__stdcall,
// arguments pushed right to left, the callee pops them) from assembly, so
// nothing of the compiler's own sits between the call and the looks at the
// machine state around it.
//
// What the call must hand back: the stack pointer where it was (a routine
// built __cdecl leaves its arguments behind), the registers the convention
// keeps (EBX, ESI, EDI, EBP), a clear direction flag, the x87 control word,
// MXCSR and an x87 register stack that holds exactly the result of a routine
// that returns a double. Whatever it broke is put right before this returns,
// so the check can go on, and the flags first of all, before any code of the
// checker's own runs with them.
#pragma once

#include <cstdint>
#include <string>

#include "fpu_state.h"

enum class ReturnKind { nothing, word, floating };

// What one part of the state was not handed back as the convention asks.
struct HandedBack {
    std::string broken;  // in words, with the values; "" when all was well
    std::string rules;   // the rules it broke, without the values: "does not keep EBX"
};

struct ModuleCallResult {
    uint32_t word = 0;     // EAX, for a routine that returns a 32-bit value
    double floating = 0;   // ST(0), for a routine that returns a double
    FpuState before, after;
    HandedBack convention;  // the stack, EBX, ESI, EDI, EBP and the direction flag
    HandedBack fpu;         // the x87 control word, MXCSR and the x87 register stack
};

// `routine` is called with `count` 32-bit argument words (at most 4), in the
// order of the routine's parameters; a double takes two words, low first.
ModuleCallResult callModule(const void* routine, const uint32_t* arguments, int count, ReturnKind returns);

// Conveniences for the routine types of the frame.
ModuleCallResult callWithDouble(const void* routine, double value);

// For the guard, which asks while the process crashes: whether `eip` is the
// stub's first instruction after a call into the module, where a callee that
// returned with the trap flag set traps.
bool moduleCallJustReturned(uint32_t eip);
