// panelhost bench's command line.
#include "bench/bench_command.h"
#include "commands.h"
#include "option_parser.h"

int benchCommand(int argc, char** argv) {
    static const std::vector<OptionSpec> specs = {
        {"--samples", OptionKind::value}, {"--batch", OptionKind::value}, {"--real-sound", OptionKind::flag}};
    ParsedArguments parsed;
    std::string error;
    if (!parseArguments(argc, argv, specs, &parsed, &error)) return usageError("bench", error);
    BenchOptions options;
    if (!readWholeNumberOption(parsed, "--samples", 5, 100000, options.samples, &options.samples, &error) ||
        !readWholeNumberOption(parsed, "--batch", 5, 100000, options.batch, &options.batch, &error))
        return usageError("bench", error);
    options.realSound = parsed.has("--real-sound");
    if (parsed.operands.empty()) return usageError("bench", "name one module or more");
    return runBench(options, parsed.operands);
}
