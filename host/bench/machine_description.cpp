/*
 * Puts the processor's name, the logical processor count, the operating system and the performance
 * counter's rate into one line. Each part is asked for again on every call; nothing is kept here
 * between calls.
 */
#include "machine_description.h"

#include <windows.h>

#include <cstring>

#include "common/clock.h"

namespace {

std::string processorName() {
    uint32_t highest = 0x80000000, b, c, d;
    __asm__ volatile("cpuid" : "+a"(highest), "=b"(b), "=c"(c), "=d"(d));
    // The name lies in leaves 0x80000002 to 0x80000004, so a processor whose highest extended leaf
    // is lower has none to read.
    if (highest < 0x80000004) return "an unnamed x86 processor";
    // Three leaves of 16 bytes fill 48; the 49th stays zero and ends the string.
    char name[49] = {};
    for (uint32_t leaf = 0; leaf < 3; ++leaf) {
        uint32_t regs[4] = {0x80000002 + leaf, 0, 0, 0};
        __asm__ volatile("cpuid" : "+a"(regs[0]), "=b"(regs[1]), "+c"(regs[2]), "=d"(regs[3]));
        std::memcpy(name + 16 * leaf, regs, 16);
    }
    std::string text = name;
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string systemName() {
    // Wine says so through ntdll; Windows has no such export.
    using WineVersion = const char*(CDECL*)();
    auto wineVersion = reinterpret_cast<WineVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is set first.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    const std::string windows =
        "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
    return wineVersion ? "Wine " + std::string(wineVersion()) + " (as " + windows + ")" : windows;
}

}  // namespace

std::string describeMachine() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // Whole megahertz, rounded down: 3579545 ticks a second shows as 3.
    return processorName() + ", " + std::to_string(system.dwNumberOfProcessors) + " logical processors; " +
           systemName() + "; timer " + std::to_string(counterTicksPerSecond() / 1000000) + " MHz";
}
