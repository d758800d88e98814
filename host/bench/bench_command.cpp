/*
 * Turns a list of module files, each with an optional floor, into one table of costs and sizes.
 * The files are judged first, then each module is measured in one guarded call that fills a
 * ModuleBench, and the table is printed after the last of them. A refused file or a crash ends the
 * run with no table, while a module that only reports a problem keeps its column, filled with
 * dashes, and turns the exit code to exitContractBroken. Benches and column widths share one
 * index, in module order.
 */
#include "bench_command.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/exit_code.h"
#include "common/text_lines.h"
#include "harness/guard.h"
#include "stand_in/gauge_module_file.h"
#include "machine_description.h"

namespace {

// A module's whole bench, all its samples, is far shorter than this.
constexpr int benchTimeoutSeconds = 600;

std::string number(uint64_t value) { return std::to_string(value); }

// A count of 0 out of a real total still reads "0 in 5000"; the dash is kept for a total of 0,
// where nothing was run and the count would say nothing.
std::string perEach(uint64_t count, uint64_t of) {
    if (!of) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%llu in %llu", static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(of));
    return text;
}

}  // namespace

int runBench(const BenchOptions& options, const std::vector<std::string>& modules,
             const std::vector<std::string>& floors) {
    // A module that cannot be read ends the run before any timing, as in the other commands.
    std::vector<std::string> files = modules;
    // Floors are loaded and run like the modules, so they must pass the same judgement before
    // anything is timed.
    files.insert(files.end(), floors.begin(), floors.end());
    for (const std::string& file : files) {
        const ModuleJudgement judgement = judgeModuleFile(file);
        const std::string refused = judgement.refusal(DamageRefused::any);
        if (!refused.empty()) {
            std::fprintf(stderr, "panelhost bench: %s%s\n", judgement.unreadable.empty() ? visibleText(file + ": ").c_str() : "",
                         visibleText(refused).c_str());
            return exitBadModule;
        }
    }
    std::vector<ModuleBench> benches;
    int status = 0;
    for (size_t i = 0; i < modules.size(); ++i) {
        const std::string& module = modules[i];
        // The whole measurement of a module is one guarded call: a guard around
        // each pass would be timed with it.
        ModuleBench bench;
        // A guarded call that fails leaves its reason here, and the bench it was filling is
        // dropped with the run.
        GuardedFault fault;
        const std::string label = module + ", while it was timed";
        // Floors pair with modules by position: with two modules and one floor, the second module
        // gets an empty path and is measured without a floor.
        if (!guardedCall([&] { bench = benchModule(module, i < floors.size() ? floors[i] : std::string(), options); },
                         label.c_str(), nullptr, &fault, benchTimeoutSeconds)) {
            std::fprintf(stderr, "panelhost bench: %s crashed while it was timed: %s\n", visibleText(module).c_str(),
                         visibleText(fault.what).c_str());
            return exitContractBroken;
        }
        benches.push_back(bench);
        // Unlike a crash, a reported problem lets the remaining modules be measured; only the exit
        // code remembers it.
        if (!benches.back().problem.empty()) {
            std::fprintf(stderr, "panelhost bench: %s: %s\n", visibleText(module).c_str(), visibleText(benches.back().problem).c_str());
            status = exitContractBroken;
        }
    }

    std::printf("panelhost bench on %s\n", describeMachine().c_str());
    std::printf("median (10th to 90th percentile) of %d samples of %d passes each, under the host x87 control\n"
                "word 0x%04X; a play is what a pass that plays takes beyond the median pass that does not;\n"
                "sound through the %s\n\n",
                options.samples, options.batch, options.hostX87ControlWord,
                options.realSound ? "machine's DirectSound" : "checker's stand-in DirectSound");
    // One table line: its label and how to read its cell from a bench. The lambdas capture
    // nothing, so they convert to plain function pointers, and a new row needs only an entry here,
    // as widths and printing both walk this list.
    struct Row {
        const char* label;
        std::string (*value)(const ModuleBench&);
    };
    const Row rows[] = {
        {"gauge", [](const ModuleBench& b) { return b.gauge; }},
        {"update pass, module (ns)", [](const ModuleBench& b) { return describeSpread(b.passModule); }},
        {"update pass, do-nothing callbacks (ns)", [](const ModuleBench& b) { return describeSpread(b.passIdle); }},
        {"module pass / do-nothing pass", [](const ModuleBench& b) { return describeSpread(b.ratio, 2); }},
        {"floor module",
         [](const ModuleBench& b) { return b.floorName.empty() ? std::string("-") : b.floorName; }},
        {"update pass, floor module (ns)",
         [](const ModuleBench& b) { return b.passFloor.measured ? describeSpread(b.passFloor) : std::string("-"); }},
        {"module pass / floor pass",
         [](const ModuleBench& b) { return b.floorRatio.measured ? describeSpread(b.floorRatio, 3) : std::string("-"); }},
        {"module's own share of a pass (ns)",
         [](const ModuleBench& b) {
             // The difference of the two medians, not the median of per-sample differences. The
             // cast drops the fraction: 412.9 less 300.2 is 112.7 and prints as 112.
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
    // Widths are taken from the text as printed, after visibleText, since that is what fills the
    // column. A widest cell of 22 characters gives a column of 25. A bench with a problem is sized
    // by its name alone, its cells being single dashes.
    std::vector<size_t> widths;
    for (const ModuleBench& bench : benches) {
        size_t width = visibleText(bench.name).size();
        for (const Row& row : rows)
            if (bench.problem.empty()) width = std::max(width, visibleText(row.value(bench)).size());
        widths.push_back(width + 3);
    }
    // The blank corner above the labels. It must be as wide as the label field below; the longest
    // label has 38 characters, so 40 still leaves a gap.
    std::printf("%-40s", "");
    for (size_t i = 0; i < benches.size(); ++i) std::printf("%-*s", static_cast<int>(widths[i]), visibleText(benches[i].name).c_str());
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("%-40s", row.label);
        for (size_t i = 0; i < benches.size(); ++i)
            std::printf("%-*s", static_cast<int>(widths[i]),
                        benches[i].problem.empty() ? visibleText(row.value(benches[i])).c_str() : "-");
        std::printf("\n");
    }
    std::printf("\n");
    for (const ModuleBench& bench : benches)
        if (bench.problem.empty()) std::printf("%s in the file, in bytes: %s\n", visibleText(bench.name).c_str(), visibleText(bench.sections).c_str());
    return status;
}
