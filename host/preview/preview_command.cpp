// panelhost preview MODULE.gau|PANEL.cfg [--gauge NAME] [--set ID=VALUE ...]
//                   [--passes N] [--scale N] [--modules DIR] --out FRAME.png
//
// Installs and initialises the gauge (or every gauge of the panel), runs N
// update passes with the simulator variables given, draws one frame and
// writes it as a PNG. Prints what each text element shows.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../panelhost_commands.h"
#include "command_error.h"
#include "file_paths.h"
#include "panel_session.h"
#include "png_file.h"
#include "state_summary.h"
#include "text_fields.h"

namespace {

const char previewUsage[] =
    "usage: panelhost preview MODULE.gau|PANEL.cfg [--gauge NAME] [--set ID=VALUE ...]\n"
    "                         [--passes N] [--scale N] [--modules DIR] --out FRAME.png";

struct PreviewOptions {
    std::string target;
    std::string gauge;
    std::vector<std::pair<uint32_t, double>> variables;
    int passes = 1;
    int scale = 1;
    std::string modulesFolder;
    bool modulesFolderGiven = false;
    std::string out;
};

[[noreturn]] void usageError(const std::string& what) { failCommand(exitUsage, what + "\n" + previewUsage); }

PreviewOptions readOptions(int argc, char** argv) {
    PreviewOptions options;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--gauge") {
            options.gauge = value();
        } else if (argument == "--set") {
            const std::string assignment = value();
            const size_t equals = assignment.find('=');
            uint32_t id = 0;
            double number = 0;
            if (equals == std::string::npos || !parseVariableId(assignment.substr(0, equals), &id) ||
                !parseNumber(assignment.substr(equals + 1), &number))
                usageError("--set wants ID=VALUE (a variable number, then a number), got `" + assignment + "`");
            options.variables.emplace_back(id, number);
        } else if (argument == "--passes") {
            const std::string count = value();
            if (!parseWholeNumber(count, &options.passes) || options.passes < 0 || options.passes > 1000000)
                usageError("--passes wants a whole number from 0 to 1000000, got `" + count + "`");
        } else if (argument == "--scale") {
            const std::string scale = value();
            if (!parseWholeNumber(scale, &options.scale) || options.scale < 1 || options.scale > 16)
                usageError("--scale wants a whole number from 1 to 16, got `" + scale + "`");
        } else if (argument == "--modules") {
            options.modulesFolder = value();
            options.modulesFolderGiven = true;
        } else if (argument == "--out") {
            options.out = value();
        } else if (argument.rfind("--", 0) == 0) {
            usageError("unknown option " + argument);
        } else if (options.target.empty()) {
            options.target = argument;
        } else {
            usageError("one module or panel file only, got a second: " + argument);
        }
    }
    if (options.target.empty()) usageError("name a module (.gau) or a panel file (.cfg)");
    if (options.out.empty()) usageError("--out FRAME.png is needed");
    if (!options.modulesFolderGiven) options.modulesFolder = folderOf(options.target);
    return options;
}

int preview(const PreviewOptions& options) {
    PanelLayout layout;
    if (isPanelFileName(options.target)) {
        if (!options.gauge.empty()) usageError("--gauge is for a module; a panel file names its own gauges");
        layout = readPanelFile(options.target, options.modulesFolder);
    } else {
        layout = singleGaugeLayout(options.target, options.gauge);
    }
    PanelSession panel(layout);
    for (const auto& [id, value] : options.variables) panel.setVariable(id, value);
    panel.start();
    for (int pass = 1; pass <= options.passes; ++pass) {
        panel.setTraceContext("pass " + std::to_string(pass));
        panel.runPass();
    }
    panel.setTraceContext("frame");
    const Picture frame = panel.drawFrame();
    if (!writeFileBytes(options.out, encodePng(frame, options.scale)))
        failCommand(exitCannotWrite, "cannot write " + options.out);

    std::printf("%s: %d x %d after %d pass%s\n", options.out.c_str(), frame.width * options.scale,
                frame.height * options.scale, options.passes, options.passes == 1 ? "" : "es");
    for (const GaugeState& state : panel.states()) std::printf("  %s\n", describeGaugeState(state).c_str());
    for (const std::string& font : panel.describeFonts()) std::printf("  font %s\n", font.c_str());
    const std::vector<std::string> problems = panel.problems();
    for (const std::string& problem : problems) std::fprintf(stderr, "panelhost preview: %s\n", problem.c_str());
    return problems.empty() ? exitOk : exitContractBroken;
}

}  // namespace

int runPreviewCommand(int argc, char** argv) {
    try {
        return preview(readOptions(argc, argv));
    } catch (const CommandError& error) {
        std::fprintf(stderr, "panelhost preview: %s\n", error.message.c_str());
        return error.exitCode;
    }
}
