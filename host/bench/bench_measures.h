// What `panelhost bench` measures of one module, in one run.
#pragma once

#include <cstdint>
#include <string>

#include "timing_stats.h"

// The x87 control word a Windows process starts with, and that the runtime of
// a program built with Microsoft's compilers keeps: 53-bit precision, round to
// nearest, every exception masked. The simulator runs its gauges under it.
constexpr uint16_t windowsX87ControlWord = 0x027F;

struct BenchOptions {
    int samples = 201;  // timed samples of each figure
    int batch = 100;    // update passes in one sample
    bool realSound = false;
    uint16_t hostX87ControlWord = windowsX87ControlWord;  // what the passes run under
};

struct ModuleBench {
    std::string name;
    std::string problem;  // why it could not be measured, or ""
    std::string gauge;

    Spread passModule, passIdle;  // ns per update pass
    Spread ratio;                 // module pass / do-nothing pass, sample by sample
    std::string floorName;        // the floor module weighed against, or ""
    Spread passFloor;             // ns per update pass of the floor module
    Spread floorRatio;            // module pass / floor pass, sample by sample
    Spread initialise;            // us per onInitialise
    bool soundOpened = false;     // onInitialise opened a sound buffer
    Spread play;                  // ns a play adds to its pass
    std::string playNote;         // how the play was found, or why there was none
    uint64_t passesCounted = 0, allocationsInPasses = 0;
    uint64_t playsCounted = 0, allocationsInPlays = 0;

    uint64_t fileSize = 0, resourceSectionBytes = 0, resourceBytes = 0;
    std::string sections;  // "headers 1024, .text 1024, ..." in file bytes
};

// `floorPath`, when not empty, names the module's floor: the same records and
// frame with callbacks cut down to their text writes, timed in the same run.
ModuleBench benchModule(const std::string& path, const std::string& floorPath, const BenchOptions& options);
