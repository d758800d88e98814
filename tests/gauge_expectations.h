// What both gauges' files and records have in common, checked one way for
// both; each test gives its own module's values as a table.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "stand_in/gauge_module_file.h"
#include "module_resources.h"

// The address lies in the module's image as loaded (its SizeOfImage bytes from its base).
bool insideModule(const LoadedGaugeModule& module, const void* address);

// The file: a 32-bit DLL of this export name that exports exactly the data
// records Linkage and ImportTable, imports only the DLLs named, can be moved,
// and keeps its resources in a read-only section.
void expectGaugeModuleFile(const std::string& path, const char* exportName, const std::vector<std::string>& dlls);

// The version block: the fixed part both gauges carry, the six strings of the
// "040904b0" table in this order, and the one translation, US English in Unicode.
void expectGaugeVersionBlock(const VersionBlock& version,
                             const std::vector<std::pair<std::string, std::string>>& strings);

struct BitmapExpected {
    int32_t resource;
    int32_t x, y;
    uint32_t flags;
    size_t children;
};

// A bitmap element at load: kind 0, the values given, of `gauge`, no imageRef yet, reserved fields zero.
void expectBitmapElement(const BitmapElement& bitmap, const BitmapExpected& expected, const GaugeDescriptor* gauge);

struct TextExpected {
    const char* what;  // for the failure messages: "NOSE", "the readout"
    int32_t x, y, width, height;
    uint32_t sources[3];  // the variable ids
    uint32_t foreground, background, highlight;
    const char* fontFace;
    uint32_t maximumTextLength;
};

// A text element at load: kind 2, resource -1, no children, flags 6, the
// failure list given, a callback in the module, no text buffer yet, font
// weight 400, charset 1, DrawText flags 0x25, the values given, reserved
// fields and source values zero.
void expectTextElement(const TextElement& text, const TextExpected& expected, const GaugeDescriptor* gauge,
                       const FailureBinding* failures, const LoadedGaugeModule& module);
