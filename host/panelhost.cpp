// panelhost: runs gauge modules in the stand-in host, without the simulator.
//
//   panelhost preview MODULE.gau|PANEL.cfg ... --out FRAME.png
//       draws a gauge (or a panel of gauges) after a few update passes.
//   panelhost run SCENARIO.txt ...
//       runs a scenario into snapshots, a trace, the sound and a report.
//   panelhost check | bench ...
//       see each command's usage.
#include <cstdio>
#include <cstring>

#include "panelhost_commands.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: panelhost preview MODULE.gau|PANEL.cfg [options] --out FRAME.png\n"
                 "       panelhost run SCENARIO.txt [options]\n"
                 "       panelhost check|bench ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const struct {
        const char* name;
        int (*run)(int, char**);
    } commands[] = {{"preview", runPreviewCommand},
                    {"run", runScenarioCommand},
                    {"check", runCheckCommand},
                    {"bench", runBenchCommand}};
    for (const auto& command : commands)
        if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
    return usage();
}
