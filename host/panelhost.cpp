// panelhost: runs gauge modules in the stand-in host, without the simulator.
//
//   panelhost trim-sweep Quillet.gau
//       sweeps the trim through its range, clicks the reset region and
//       prints what the readout shows at each step.
//   panelhost preview | run | check | bench ...
//       see each command's usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "gauge_module_file.h"
#include "panelhost_commands.h"
#include "stand_in_host.h"

namespace {

constexpr uint32_t trimVariableId = 318;

int usage() {
    std::fprintf(stderr,
                 "usage: panelhost trim-sweep MODULE.gau\n"
                 "       panelhost preview|run|check|bench ...\n");
    return 2;
}

int trimSweep(const std::string& path) {
    StandInHost host;
    LoadedGaugeModule module;
    std::string error;
    if (!loadGaugeModule(path, host.services(), LoadPlacement::preferredBase, &module, &error)) {
        std::fprintf(stderr, "panelhost: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    GaugeDescriptor* gauge = findGauge(module, "Tavrin");
    if (!gauge) {
        std::fprintf(stderr, "panelhost: %s holds no gauge named Tavrin\n", path.c_str());
        unloadGaugeModule(&module);
        return 1;
    }

    gauge->onInstall(0);
    gauge->onInitialise();
    std::printf("Tavrin trim readout (%s)\n\n  trim (variable %u)   readout\n", path.c_str(), trimVariableId);
    auto show = [&](double trim) {
        host.setVariable(trimVariableId, trim);
        gauge->onUpdate();  // refreshes the variable at its end
        gauge->onUpdate();  // shows it
        std::printf("  %18.1f   \"%s\"\n", trim, host.callbackRuns().back().text.c_str());
    };
    for (double trim = -16384; trim <= 16384; trim += 4096) show(trim == 16384 ? 16383 : trim);

    host.clearRecords();
    const bool handled = host.click(50, 15);
    std::printf("\n  click at 50,15 on the readout: %s\n", handled ? "handled" : "no region there");
    for (const ServiceCall& call : host.calls()) std::printf("    the gauge called %s\n", describeCall(call).c_str());
    // The simulator answers the reset by centring the trim.
    show(0);

    int status = 0;
    for (const std::string& broken : host.contractErrors()) {
        std::fprintf(stderr, "panelhost: contract error: %s\n", broken.c_str());
        status = 1;
    }
    gauge->onKill();
    unloadGaugeModule(&module);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "trim-sweep") == 0) return trimSweep(argv[2]);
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
