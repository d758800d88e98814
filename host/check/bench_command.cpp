// panelhost bench: what one update pass, an initialise and a play cost, and
// how big the file is, for one module or several side by side.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_measures.h"
#include "machine_description.h"
#include "../panelhost_commands.h"

namespace {

const char* benchUsage() {
    return "usage: panelhost bench [--samples N] [--batch N] [--real-sound] MODULE.gau [MODULE.gau ...]\n"
           "  Times the modules' update passes against the same host loop with callbacks that do nothing,\n"
           "  onInitialise and a play, counts heap allocations, and prints a table, one column per module.\n"
           "  --samples N    timed samples of each figure (default 201)\n"
           "  --batch N      update passes in one sample (default 100)\n"
           "  --real-sound   this machine's DirectSound, not the checker's stand-in\n";
}

std::string number(uint64_t value) { return std::to_string(value); }

// Gives "3 in 500" for a count of 3 over 500 passes. A zero `of` gives "-", which keeps "nothing
// was counted" apart from "0 in 500", where passes ran and none allocated.
std::string perEach(uint64_t count, uint64_t of) {
    if (!of) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%llu in %llu", static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(of));
    return text;
}

}  // namespace

// Reads the arguments, measures the modules one after another, and prints a single table once they
// are all done. Returns 2 for a bad command line, 1 when at least one module could not be
// measured, and 0 otherwise. Options and module names may come in any order, because nothing is
// measured until the whole line has been read.
int runBenchCommand(int argc, char** argv) {
    BenchOptions options;
    std::vector<std::string> modules;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // The test on i + 1 keeps the read of the value inside argv. An option given last, with no
        // number after it, fails the test and ends in the unknown-option branch.
        if ((argument == "--samples" || argument == "--batch") && i + 1 < argc) {
            // atoi gives 0 for text that does not start with a number, and the lower bound of 5
            // then turns it away.
            const int value = std::atoi(argv[++i]);
            if (value < 5 || value > 100000) {
                std::fprintf(stderr, "panelhost bench: %s wants a number from 5 to 100000\n%s", argument.c_str(),
                             benchUsage());
                return 2;
            }
            (argument == "--samples" ? options.samples : options.batch) = value;
        } else if (argument == "--real-sound") {
            options.realSound = true;
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "panelhost bench: unknown option %s\n%s", argument.c_str(), benchUsage());
            return 2;
        } else {
            modules.push_back(argument);
        }
    }
    if (modules.empty()) {
        std::fprintf(stderr, "%s", benchUsage());
        return 2;
    }

    std::vector<ModuleBench> benches;
    int status = 0;
    for (const std::string& module : modules) {
        benches.push_back(benchModule(module, options));
        // A module that fails keeps its place in `benches`, so its column still appears in the
        // table, filled with "-", and the other modules are measured as usual.
        if (!benches.back().problem.empty()) {
            std::fprintf(stderr, "panelhost bench: %s: %s\n", module.c_str(), benches.back().problem.c_str());
            status = 1;
        }
    }

    // The heading waits until here so that error lines from the measuring come before the table
    // and not in the middle of it.
    std::printf("panelhost bench on %s\n", describeMachine().c_str());
    std::printf("median (10th to 90th percentile) of %d samples of %d passes each; a play is what a pass that\n"
                "plays takes beyond the median pass that does not; sound through the %s\n\n",
                options.samples, options.batch, options.realSound ? "machine's DirectSound" : "checker's stand-in DirectSound");
    // One table line: its label and a function that makes the cell text from a module's figures.
    // The functions capture nothing, which is what lets a lambda convert to this plain pointer.
    // The same function serves the width pass and the printing pass, so a new row needs only an
    // entry in `rows`.
    struct Row {
        const char* label;
        std::string (*value)(const ModuleBench&);
    };
    const Row rows[] = {
        {"gauge", [](const ModuleBench& b) { return b.gauge; }},
        {"update pass, module (ns)", [](const ModuleBench& b) { return describeSpread(b.passModule); }},
        {"update pass, do-nothing callbacks (ns)", [](const ModuleBench& b) { return describeSpread(b.passIdle); }},
        {"module pass / do-nothing pass", [](const ModuleBench& b) { return describeSpread(b.ratio, 2); }},
        {"module's own share of a pass (ns)",
         [](const ModuleBench& b) {
             // Medians of 812 and 700 give 112. The cast drops the fraction, and the result can be
             // negative when noise makes the idle pass the slower one.
             return b.passModule.measured ? std::to_string(static_cast<long>(b.passModule.median - b.passIdle.median)) : "-";
         }},
        {"onInitialise (us)",
         [](const ModuleBench& b) { return describeSpread(b.initialise, -1) + (b.soundOpened ? ", sound opened" : ""); }},
        {"one play (ns)",
         [](const ModuleBench& b) { return b.play.measured ? describeSpread(b.play) : b.playNote; }},
        {"heap allocations in passes",
         [](const ModuleBench& b) { return perEach(b.allocationsInPasses, b.passesCounted); }},
        {"heap allocations in plays",
         [](const ModuleBench& b) { return perEach(b.allocationsInPlays, b.playsCounted); }},
        {"file size (bytes)", [](const ModuleBench& b) { return number(b.fileSize); }},
        {"  without resources", [](const ModuleBench& b) { return number(b.fileSize - b.resourceSectionBytes); }},
        {"  resources (section; data)",
         [](const ModuleBench& b) { return number(b.resourceSectionBytes) + "; " + number(b.resourceBytes); }},
    };
    // Each column must be as wide as its widest cell, so every cell is made once here before a
    // line is printed. A module with a problem is measured by its name alone, since its cells are
    // a single dash.
    std::vector<size_t> widths;
    for (const ModuleBench& bench : benches) {
        size_t width = bench.name.size();
        for (const Row& row : rows)
            if (bench.problem.empty()) width = std::max(width, row.value(bench).size());
        // The three extra characters are the gap to the next column: a widest cell of 17
        // characters gives a column of 20.
        widths.push_back(width + 3);
    }
    // Leaves the label column blank above the row labels; its width must match the one used for
    // the labels below.
    std::printf("%-40s", "");
    for (size_t i = 0; i < benches.size(); ++i) std::printf("%-*s", static_cast<int>(widths[i]), benches[i].name.c_str());
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("%-40s", row.label);
        for (size_t i = 0; i < benches.size(); ++i)
            std::printf("%-*s", static_cast<int>(widths[i]),
                        benches[i].problem.empty() ? row.value(benches[i]).c_str() : "-");
        std::printf("\n");
    }
    std::printf("\n");
    for (const ModuleBench& bench : benches)
        if (bench.problem.empty()) std::printf("%s in the file: %s\n", bench.name.c_str(), bench.sections.c_str());
    return status;
}
