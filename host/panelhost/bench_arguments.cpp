// panelhost bench's command line.
#include <cstdlib>

#include "bench/bench_command.h"
#include "commands.h"
#include "option_parser.h"

int benchCommand(const CommandSpec& command, int argc, char** argv) {
    // Help is answered before the operands are looked at, so `--help` needs no module.
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, command.options, &parsed, &error)) return usageError(command, error);
    if (parsed.help) return showUsage(command);
    BenchOptions options;
    if (!readWholeNumberOption(parsed, "--samples", &options.samples, &error) ||
        !readWholeNumberOption(parsed, "--batch", &options.batch, &error))
        return usageError(command, error);
    options.realSound = parsed.has("--real-sound");
    if (const std::string* word = parsed.value("--host-x87")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(word->c_str(), &end, 16);
        // An empty word has to be tested apart: strtoul then leaves `end` on the closing zero, as
        // after a full read. Anything left unread, as in "27Fz", is refused, and the limit of
        // 0xFFFF keeps the cast to uint16_t from dropping bits.
        if (word->empty() || *end != 0 || value > 0xFFFF)
            return usageError(command, "--host-x87 wants a control word in hexadecimal, such as 0x027F, not " + *word);
        options.hostX87ControlWord = static_cast<uint16_t>(value);
    }
    if (parsed.operands.empty()) return usageError(command, "name one module or more");
    const std::vector<std::string> floors = parsed.values("--floor");
    // Floors go with modules by position, so fewer floors than modules are accepted, but three
    // floors for two modules leave one without a partner.
    if (floors.size() > parsed.operands.size())
        return usageError(command, "more --floor modules than modules to weigh against them");
    return runBench(options, parsed.operands, floors);
}
