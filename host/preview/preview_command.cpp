/*
 * Runs one preview from start to end: builds a layout from a panel file or a single module, checks
 * the output path and size, sets the variables, runs the passes, draws a frame and writes it
 * before printing the report. runPreview() hands that work to runPanelCommand() together with the
 * time limit and the words for messages. A refused path or scale ends the command before the
 * gauges start, while problems the panel reports still leave a picture and change only the exit
 * code.
 */
#include "preview_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "command_error.h"
#include "common/file_bytes.h"
#include "common/output_path.h"
#include "common/text_lines.h"
#include "panel.h"
#include "panel_command.h"
#include "png_file.h"
#include "state_summary.h"

namespace {

int preview(const PreviewOptions& options) {
    PanelLayout layout;
    if (isPanelFileName(options.target))
        layout = readPanelFile(options.target, options.modulesFolder);
    else
        layout = singleGaugeLayout(options.target, options.gauge);
    std::vector<CommandInput> inputs{
        {(isPanelFileName(options.target) ? "the panel file " : "the module ") + options.target, options.target}};
    for (const PanelGaugeEntry& entry : layout.gauges) inputs.push_back({"the module " + entry.modulePath, entry.modulePath});
    // The path is checked along with the panel file and the modules before Panel is built, so a
    // refused --out ends the command early.
    const std::string problem = outputFileProblem("--out " + options.out, options.out, inputs);
    if (!problem.empty()) failCommand(exitUsage, problem);
    Panel panel(layout);
    // This has to wait for the built panel, which knows its size. The limit holds for each side
    // after scaling: 400 pixels at --scale 3 count as 1200.
    if (panel.width() * options.scale > maximumPictureSide || panel.height() * options.scale > maximumPictureSide)
        failCommand(exitUsage, "--scale " + std::to_string(options.scale) + " would make the " +
                                   std::to_string(panel.width()) + " x " + std::to_string(panel.height()) +
                                   " panel a " + std::to_string(panel.width() * options.scale) + " x " +
                                   std::to_string(panel.height() * options.scale) + " picture, larger than " +
                                   std::to_string(maximumPictureSide) + " x " + std::to_string(maximumPictureSide));
    // The values go in before start(), so they are in place when the gauges initialise.
    for (const auto& [id, value] : options.variables) panel.setVariable(id, value);
    panel.start();
    // Once the gauges have named their module variables in onInitialise.
    for (const auto& [id, value] : options.variables) {
        const std::string unread = panel.unreadVariableWarning(id);
        if (!unread.empty()) std::fprintf(stderr, "panelhost preview: warning: --set: %s\n", visibleText(unread).c_str());
    }
    for (int pass = 1; pass <= options.passes; ++pass) {
        TraceContext when;
        when.kind = TraceContext::Kind::pass;
        when.pass = pass;
        // The context is set before runPass(), so that what happens in the pass is put down to its
        // number, counted from 1.
        panel.setContext(when);
        panel.runPass();
    }
    TraceContext frame;
    frame.kind = TraceContext::Kind::frame;
    panel.setContext(frame);
    const Picture picture = panel.drawFrame();
    std::string error;
    if (!writeOutputFileBytes(options.out, encodePng(picture, options.scale), &error))
        failCommand(exitCannotWrite, "cannot write " + options.out + ": " + error);

    std::printf("%s: %d x %d after %d pass%s\n", visibleText(options.out).c_str(), picture.width * options.scale,
                picture.height * options.scale, options.passes, options.passes == 1 ? "" : "es");
    for (const GaugeState& state : panel.states()) std::printf("  %s\n", visibleText(describeGaugeState(state)).c_str());
    for (const std::string& font : panel.describeFonts()) std::printf("  font %s\n", visibleText(font).c_str());
    // Asked for after the drawing, so problems met in drawFrame() count as well. A single one is
    // enough for exitContractBroken.
    const std::vector<std::string> problems = panel.problems();
    for (const std::string& problem : problems) std::fprintf(stderr, "panelhost preview: %s\n", visibleText(problem).c_str());
    std::printf("%s\n", panelLeavesUnchecked);
    return problems.empty() ? exitOk : exitContractBroken;
}

}  // namespace

int runPreview(const PreviewOptions& options) {
    PanelCommandFrame frame;
    frame.command = "preview";
    frame.routineTimeoutSeconds = options.routineTimeoutSeconds;
    frame.reading = (isPanelFileName(options.target) ? "the panel file " : "the module ") + options.target;
    frame.pointToCheckAfterFailure = true;
    return runPanelCommand(frame, [&](ModuleCopies&) { return preview(options); });
}
