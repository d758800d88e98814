// libFuzzer harness for the panel file reader: any bytes, split into lines as
// panelhost splits them. Whatever it reads is a layout within the panel's
// limits, or a malformed-panel error (exit 3) whose words hold no NUL.
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_lines.h"
#include "fuzz_promise.h"
#include "preview/command_error.h"
#include "preview/panel_layout.h"
#include "preview/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string error;
    if (!splitTextLines(std::string(data, data + size), &lines, &error)) return 0;
    try {
        const PanelLayout layout = readPanelLines(lines, "fuzzed.cfg", "modules");
        require(!layout.gauges.empty(), "a panel read has gauges");
        for (const PanelGaugeEntry& gauge : layout.gauges) {
            require(gauge.x >= 0 && gauge.y >= 0 && gauge.x < maximumPictureSide && gauge.y < maximumPictureSide,
                    "every gauge is placed on the largest panel");
            require(gauge.modulePath.find('\0') == std::string::npos && gauge.gaugeName.find('\0') == std::string::npos,
                    "no NUL cuts a module's path or a gauge's name short");
        }
    } catch (const CommandError& failure) {
        require(failure.exitCode == exitBadInputFile, "a malformed panel is exit 3");
        require(failure.message.find('\0') == std::string::npos, "what is said of it holds no NUL");
    }
    return 0;
}
