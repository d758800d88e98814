#include "module_call.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include "common/text_format.h"

namespace {

// One call's machine state. The assembly reaches it through currentFrame, a
// static, so it finds it again after the callee has wrecked every register
// but EIP; calls nest (the host runs callbacks inside onUpdate), so each call
// keeps its own frame and puts the outer one back when it returns.
struct CallFrame {
    uint32_t ebx, esi, edi, ebp, esp;
    uint32_t afterEbx, afterEsi, afterEdi, afterEbp, afterEsp;
    uint32_t word;
    uint32_t count;
    uint32_t arguments[4];
    const void* target;
    uint32_t floating;
    uint32_t flagsAfter;  // EFLAGS as the callee left them
    // The second status word is taken after a double result has been popped, so a well-behaved
    // routine leaves the same stack top in both, whether or not it returns a double.
    uint16_t statusBefore, statusAfter;
    double result;
};

CallFrame* currentFrame;
// Scratch for the instants between the callee's return and finding the frame
// again; no other call can run in them.
uint32_t scratchWord, scratchEsp, scratchFlags;
// Calls into the module under way (they nest); the guard reads it while the
// process crashes, so it is a plain word the assembly counts.
volatile uint32_t calleesRunning;

constexpr uint32_t directionFlag = 0x400;

void addBroken(std::string* broken, const std::string& what) { *broken += (broken->empty() ? "" : ", ") + what; }

// Hands the assembly a field's offset as a constant; %c in the template prints it without the
// dollar sign, so it can serve as a displacement from EAX.
#define FRAME(field) [field] "i"(offsetof(CallFrame, field))

__attribute__((noinline)) void rawCall() {
    __asm__ volatile(
        "movl %[frame], %%eax\n\t"
        "movl %%ebx, %c[ebx](%%eax)\n\t"
        "movl %%esi, %c[esi](%%eax)\n\t"
        "movl %%edi, %c[edi](%%eax)\n\t"
        "movl %%ebp, %c[ebp](%%eax)\n\t"
        "movl %%esp, %c[esp](%%eax)\n\t"
        "fnstsw %c[statusBefore](%%eax)\n\t"
        "movl %c[count](%%eax), %%ecx\n"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl %c[arguments]-4(%%eax,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        // The convention hands a routine a clear direction flag.
        "cld\n\t"
        "incl %[callees]\n\t"
        "call *%c[target](%%eax)\n"
        // The callee is back: its flags are kept before anything here can use
        // the direction flag it may have left set.
        ".globl _moduleCallReturnPoint\n"
        "_moduleCallReturnPoint:\n\t"
        "pushfl\n\t"
        "popl %[scratchFlags]\n\t"
        "cld\n\t"
        "decl %[callees]\n\t"
        "movl %%eax, %[scratchWord]\n\t"
        "movl %%esp, %[scratchEsp]\n\t"
        "movl %[frame], %%eax\n\t"
        "movl %%ebx, %c[afterEbx](%%eax)\n\t"
        "movl %%esi, %c[afterEsi](%%eax)\n\t"
        "movl %%edi, %c[afterEdi](%%eax)\n\t"
        "movl %%ebp, %c[afterEbp](%%eax)\n\t"
        "movl %[scratchEsp], %%ecx\n\t"
        "movl %%ecx, %c[afterEsp](%%eax)\n\t"
        "movl %[scratchWord], %%ecx\n\t"
        "movl %%ecx, %c[word](%%eax)\n\t"
        "movl %[scratchFlags], %%ecx\n\t"
        "movl %%ecx, %c[flagsAfter](%%eax)\n\t"
        "movl %c[esp](%%eax), %%esp\n\t"
        "movl %c[ebx](%%eax), %%ebx\n\t"
        "movl %c[esi](%%eax), %%esi\n\t"
        "movl %c[edi](%%eax), %%edi\n\t"
        "movl %c[ebp](%%eax), %%ebp\n\t"
        "cmpl $0, %c[floating](%%eax)\n\t"
        "je 3f\n\t"
        "fstpl %c[result](%%eax)\n"
        "3:\n\t"
        "fnstsw %c[statusAfter](%%eax)\n\t"
        : [scratchWord] "=m"(scratchWord), [scratchEsp] "=m"(scratchEsp), [scratchFlags] "=m"(scratchFlags),
          [callees] "+m"(calleesRunning)
        : [frame] "m"(currentFrame), FRAME(ebx), FRAME(esi), FRAME(edi), FRAME(ebp), FRAME(esp), FRAME(afterEbx),
          FRAME(afterEsi), FRAME(afterEdi), FRAME(afterEbp), FRAME(afterEsp), FRAME(word), FRAME(count),
          FRAME(arguments), FRAME(target), FRAME(floating), FRAME(flagsAfter), FRAME(statusBefore), FRAME(statusAfter), FRAME(result)
        : "eax", "ecx", "edx", "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

#undef FRAME

}  // namespace

ModuleCallResult callModule(const void* routine, const uint32_t* arguments, int count, ReturnKind returns) {
    ModuleCallResult result;
    CallFrame frame = {};
    frame.target = routine;
    frame.count = static_cast<uint32_t>(count);
    std::memcpy(frame.arguments, arguments, sizeof(uint32_t) * static_cast<size_t>(count));
    frame.floating = returns == ReturnKind::floating;

    result.before = readFpuState();
    CallFrame* outer = currentFrame;
    currentFrame = &frame;
    rawCall();
    currentFrame = outer;
    result.after = readFpuState();
    result.before.stackTop = static_cast<uint16_t>((frame.statusBefore >> 11) & 7);
    result.after.stackTop = static_cast<uint16_t>((frame.statusAfter >> 11) & 7);
    result.word = frame.word;
    result.floating = frame.result;

    const int32_t stackMoved = static_cast<int32_t>(frame.afterEsp - frame.esp);
    HandedBack& convention = result.convention;
    if (stackMoved != 0) addBroken(&convention.rules, "does not pop its arguments as __stdcall does");
    if (stackMoved != 0)
        addBroken(&convention.broken, "popped " + std::to_string(4 * count + stackMoved) + " bytes of arguments, not " +
                                          std::to_string(4 * count) + " (a routine not built __stdcall?)");
    const struct {
        const char* name;
        uint32_t before, after;
    } kept[] = {{"EBX", frame.ebx, frame.afterEbx},
                {"ESI", frame.esi, frame.afterEsi},
                {"EDI", frame.edi, frame.afterEdi},
                {"EBP", frame.ebp, frame.afterEbp}};
    for (const auto& r : kept)
        if (r.before != r.after) addBroken(&convention.rules, std::string("does not keep ") + r.name);
    for (const auto& r : kept)
        if (r.before != r.after)
            addBroken(&convention.broken, std::string("changed ") + r.name + " from " + hexWord(r.before) + " to " + hexWord(r.after));
    // Left set, the host's next string copy runs backwards through its memory.
    if (frame.flagsAfter & directionFlag) {
        addBroken(&convention.rules, "does not clear the direction flag");
        addBroken(&convention.broken, "returned with the direction flag set");
    }
    HandedBack& fpu = result.fpu;
    fpu.broken = describeFpuChange(result.before, result.after);
    if (result.before.controlWord != result.after.controlWord)
        addBroken(&fpu.rules, "does not hand back the x87 control word");
    if (mxcsrControl(result.before.mxcsr) != mxcsrControl(result.after.mxcsr))
        addBroken(&fpu.rules, "does not hand back MXCSR");
    if (result.before.stackTop != result.after.stackTop) addBroken(&fpu.rules, "leaves the x87 register stack changed");
    if (result.before.controlWord != result.after.controlWord ||
        mxcsrControl(result.before.mxcsr) != mxcsrControl(result.after.mxcsr))
        restoreFpuState(result.before);
    // Values left behind are dropped, so one bad call cannot overflow the stack for the next.
    const int left = (result.before.stackTop - result.after.stackTop + 8) % 8;
    if (left > 0 && left <= 4)
        for (int i = 0; i < left; ++i) __asm__ volatile("fstp %%st(0)" : : : "st");
    return result;
}

extern "C" const char moduleCallReturnPoint[];

bool moduleCallJustReturned(uint32_t eip) {
    return calleesRunning > 0 && eip == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(moduleCallReturnPoint));
}

ModuleCallResult callWithDouble(const void* routine, double value) {
    uint32_t words[2];
    // The low word comes first in memory on x86, which is the order callModule expects: 1.0
    // becomes 0x00000000, 0x3FF00000.
    std::memcpy(words, &value, sizeof value);
    return callModule(routine, words, 2, ReturnKind::floating);
}
