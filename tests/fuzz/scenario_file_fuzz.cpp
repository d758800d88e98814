// libFuzzer harness for the scenario reader, and the step reader live's
// standard input goes through: any bytes, split into lines as panelhost
// splits them. What it reads is a scenario of well-formed steps, or a
// malformed-scenario error (exit 3) whose words hold no NUL; a step it reads
// that live --record writes back reads again as the same line.
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_lines.h"
#include "fuzz_promise.h"
#include "preview/command_error.h"
#include "preview/scenario_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string error;
    if (!splitTextLines(std::string(data, data + size), &lines, &error)) return 0;
    try {
        const Scenario scenario = readScenarioLines(lines, "fuzzed.txt", "modules");
        require(!scenario.layout.gauges.empty(), "a scenario read names its gauges");
        for (const ScenarioStep& step : scenario.steps)
            require(step.line >= 1 && step.line <= static_cast<int>(lines.size()), "each step has its line");
    } catch (const CommandError& failure) {
        require(failure.exitCode == exitBadInputFile, "a malformed scenario is exit 3");
        require(failure.message.find('\0') == std::string::npos, "what is said of it holds no NUL");
    }
    for (const std::string& line : lines) {
        ScenarioStep step;
        std::string expected;
        if (!readStepLine(line, &step, &expected)) {
            require(!expected.empty(), "a step not read says what was expected");
            continue;
        }
        // The recorder's writer: a line it writes is one line, and reads back as one that writes the same.
        std::string written, again;
        if (!writeStepLine(step, &written)) continue;
        require(written.find_first_of(std::string("\r\n\0", 3)) == std::string::npos, "a written step is one line");
        ScenarioStep read;
        require(readStepLine(written, &read, &expected), "a written step reads back");
        require(writeStepLine(read, &again) && again == written, "a step read back writes the same line");
    }
    return 0;
}
