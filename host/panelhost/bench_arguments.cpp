// panelhost bench's command line.
#include <cstdlib>

#include "bench/bench_command.h"
#include "commands.h"
#include "option_parser.h"

int benchCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {{"--samples", OptionKind::value},
                                                  {"--batch", OptionKind::value},
                                                  {"--real-sound", OptionKind::flag},
                                                  {"--floor", OptionKind::repeated},
                                                  {"--host-x87", OptionKind::value}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("bench", error);
    if (parsed.help) return showUsage("bench");
    BenchOptions options;
    if (!readWholeNumberOption(parsed, "--samples", 5, 100000, &options.samples, &error) ||
        !readWholeNumberOption(parsed, "--batch", 5, 100000, &options.batch, &error))
        return usageError("bench", error);
    options.realSound = parsed.has("--real-sound");
    if (const std::string* word = parsed.value("--host-x87")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(word->c_str(), &end, 16);
        if (word->empty() || *end != 0 || value > 0xFFFF)
            return usageError("bench", "--host-x87 wants a control word in hexadecimal, such as 0x027F, not " + *word);
        options.hostX87ControlWord = static_cast<uint16_t>(value);
    }
    if (parsed.operands.empty()) return usageError("bench", "name one module or more");
    const std::vector<std::string> floors = parsed.values("--floor");
    if (floors.size() > parsed.operands.size())
        return usageError("bench", "more --floor modules than modules to weigh against them");
    return runBench(options, parsed.operands, floors);
}
