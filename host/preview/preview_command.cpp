#include "preview_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "command_error.h"
#include "panel_session.h"
#include "png_file.h"
#include "state_summary.h"

namespace {

int preview(const PreviewOptions& options) {
    PanelLayout layout;
    if (isPanelFileName(options.target))
        layout = readPanelFile(options.target, options.modulesFolder);
    else
        layout = singleGaugeLayout(options.target, options.gauge);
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

int runPreview(const PreviewOptions& options) {
    try {
        return preview(options);
    } catch (const CommandError& error) {
        std::fprintf(stderr, "panelhost preview: %s\n", error.message.c_str());
        return error.exitCode;
    }
}
