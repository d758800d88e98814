/*
 * Wraps the body of a panel command so that a CommandError or GaugeFailure thrown from it ends as
 * a complaint on standard error and an exit code.
 */
#include "panel_command.h"

#include <cstdio>
#include <optional>

#include "command_error.h"
#include "common/input_in_use.h"
#include "common/text_lines.h"
#include "harness/guard.h"
#include "panel.h"

void complainFor(const char* command, const std::string& line) {
    std::fprintf(stderr, "panelhost %s: %s\n", command, visibleText(line).c_str());
    std::fflush(stderr);
}

int runPanelCommand(const PanelCommandFrame& frame, const std::function<int(ModuleCopies& copies)>& body) {
    startGuard(FaultPolicy::recover, frame.routineTimeoutSeconds);
    std::optional<InputInUse> reading;
    // Held in an optional outside the if, so that the note lasts until the function returns and
    // covers the whole body.
    if (!frame.reading.empty()) reading.emplace(frame.reading);
    ModuleCopies copies(frame.command);
    try {
        return body(copies);
    } catch (const CommandError& error) {
        // The copies are declared before the try, so they still exist here to map paths back.
        complainFor(frame.command, copies.withOriginalPaths(error.message));
        return error.exitCode;
    } catch (const GaugeFailure& failure) {
        // Before the command's own reporting began: nothing to report but this.
        complainFor(frame.command, copies.withOriginalPaths(failure.message));
        if (frame.pointToCheckAfterFailure) std::printf("%s\n", panelLeavesUnchecked);
        return exitContractBroken;
    }
}
