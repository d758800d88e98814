/*
 * Runs two builds through the same grid of variable values and tells where what they show, send or
 * play differs. runDiff refuses a grid that is too large, then has runPanelCommand call it back
 * with the module copies for a DiffRun, which loads both builds once and sets, observes and
 * compares them input by input. Neighbouring inputs with the same differences are printed as one
 * run. With an output folder, curves and pictures gather in record_ on the way and become
 * report.html at the end. Nothing is reloaded between inputs, so what a gauge carries over can
 * make their order count.
 */
#include "diff_command.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "build_comparison.h"
#include "build_under_diff.h"
#include "common/clock.h"
#include "common/file_bytes.h"
#include "common/text_format.h"
#include "common/text_lines.h"
#include "common/wide_text.h"
#include "diff_report.h"
#include "preview/output_folder.h"
#include "preview/panel_command.h"
#include "preview/command_error.h"
#include "preview/png_file.h"

namespace {

// Pictures of this many runs of differing inputs go into the report.
constexpr size_t picturedRuns = 3;

// Goes to standard error, apart from the runs and totals on standard output.
void complain(const std::string& line) {
    std::fprintf(stderr, "panelhost diff: %s\n", visibleText(line).c_str());
    std::fflush(stderr);
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
    return text;
}

// A step of 1 is left unsaid; any other adds words such as "by 0.5".
std::string describeVaried(const std::vector<VariedVariable>& varied) {
    std::vector<std::string> parts;
    for (const VariedVariable& each : varied)
        parts.push_back(std::to_string(each.id) + " from " + numberWord(each.from) + " to " + numberWord(each.to) +
                        (each.step == 1 ? std::string() : " by " + numberWord(each.step)) + " (" +
                        std::to_string(valueCount(each)) + " values)");
    return parts.empty() ? "nothing" : joined(parts, "; ");
}

std::string describeSet(const std::vector<std::pair<uint32_t, double>>& variables) {
    std::vector<std::string> parts;
    for (const auto& [id, value] : variables) parts.push_back(std::to_string(id) + "=" + numberWord(value));
    return parts.empty() ? "nothing (every variable reads 0)" : joined(parts, ", ");
}

// A gauge faulted in one build: nothing after it can be compared.
struct BuildFailure {
    std::string message;
};

class DiffRun {
public:
    DiffRun(const DiffOptions& options, ModuleCopies& copies, const OutputFolder* out)
        : options_(options), out_(out), grid_(options.varied),
          before_(options.before, "old", options.variables, copies),
          after_(options.after, "new", options.variables, copies), comparison_(before_, after_) {}

    // A run opens at a differing input and grows until an input is alike, has other words or is no
    // neighbour. If neighbouring inputs 3, 4 and 5 differ in the same words and 6 is alike, one
    // line covers 3 to 5.
    int run() {
        // runDiff has already held the count to mostDiffInputs.
        const size_t inputs = static_cast<size_t>(grid_.count());
        const bool report = !options_.out.empty();
        // Makes the slots keepTransfer writes into, so it must come before the first input.
        if (report) prepareTransfers();
        const double started = secondsNow();
        bool open = false;
        DifferenceRun current;
        size_t first = 0, last = 0;
        // Does nothing when no run is open, so it can be called at every alike input. Runs past
        // mostDiffRunsKept are still printed, but the report only gets their number.
        auto close = [&] {
            if (!open) return;
            current.inputs = grid_.describe(first, last);
            std::printf("%s: %s\n", visibleText(current.inputs).c_str(), visibleText(current.words).c_str());
            if (record_.runs.size() < mostDiffRunsKept)
                record_.runs.push_back(current);
            else
                ++record_.runsNotKept;
            open = false;
        };
        try {
            for (size_t input = 0; input < inputs; ++input) {
                const std::vector<size_t> place = grid_.place(input);
                for (size_t v = 0; v < place.size(); ++v) {
                    const double value = valueAt(options_.varied[v], place[v]);
                    before_.setVariable(options_.varied[v].id, value);
                    after_.setVariable(options_.varied[v].id, value);
                }
                observe(before_, input, &seenBefore_);
                observe(after_, input, &seenAfter_);
                const std::vector<std::string> found = comparison_.differences(seenBefore_, seenAfter_);
                // Reads seenBefore_ and seenAfter_, so it belongs between this input's
                // observations and the next one's. Inputs that are alike are kept too, to fill the
                // curves.
                if (report) keepTransfer(place, !found.empty());
                if (found.empty()) {
                    close();
                    continue;
                }
                ++record_.differing;
                const std::string words = joined(found, "; ");
                // The words are compared whole, values included: a text going "1" → "2" at one
                // input and "2" → "3" at the next makes two runs.
                if (open && last + 1 == input && grid_.neighbours(input) && current.words == words) {
                    last = input;
                    continue;
                }
                close();
                open = true;
                first = last = input;
                current = DifferenceRun{std::string(), words};
                // Drawn at once, while both panels still stand at this input. Only the first input
                // of a run is pictured.
                if (report && record_.pictures.size() < picturedRuns) picture(grid_.describe(input, input), words);
            }
            // A run that reaches the last input has no later one to close it.
            close();
        } catch (const BuildFailure& failure) {
            // The run found before the fault is still printed, but no totals and no report follow.
            close();
            complain(failure.message);
            stopBoth();
            return exitContractBroken;
        }
        // Covers the observations, comparisons and pictures, but not loading or stopping the
        // builds or writing the report.
        record_.seconds = secondsNow() - started;
        record_.inputs = inputs;
        // Comes before the report, so that the problems it adds to record_ are there to be
        // written.
        const bool broke = stopBoth();
        std::printf("both builds ran %s input%s of %d pass%s in %.2f s\n", std::to_string(inputs).c_str(),
                    inputs == 1 ? "" : "s", options_.passes, options_.passes == 1 ? "" : "es", record_.seconds);
        std::printf("%s of %s inputs differ\n", std::to_string(record_.differing).c_str(),
                    std::to_string(inputs).c_str());
        if (report) writeReport();
        std::fflush(stdout);
        // A broken rule outranks a difference in the exit code.
        if (broke) return exitContractBroken;
        return record_.differing ? exitExpectationFailed : exitOk;
    }

private:
    void observe(BuildUnderDiff& build, size_t input, Observation* seen) {
        try {
            build.observe(options_.passes, seen);
        } catch (const GaugeFailure& failure) {
            // Turned into a type of its own so that run ends the comparison itself, with the build
            // and the input named, instead of letting the failure reach the command frame.
            throw BuildFailure{"the " + build.label() + " build, at " + grid_.describe(input, input) + ": " +
                               build.withOriginalPaths(failure.message)};
        }
    }

    // Every rule a gauge broke, named, once both builds are stopped; true when one did.
    bool stopBoth() {
        // Each way through run comes here once; a second call would add to the problems already
        // kept.
        for (BuildUnderDiff* build : {&before_, &after_})
            for (const std::string& problem : build->stop()) {
                record_.problems.push_back("the " + build->label() + " build: " + problem);
                complain(record_.problems.back());
            }
        return !record_.problems.empty();
    }

    void prepareTransfers() {
        for (const VariedVariable& varied : options_.varied) {
            VariableTransfer transfer;
            transfer.id = varied.id;
            const size_t values = static_cast<size_t>(valueCount(varied));
            for (size_t i = 0; i < values; ++i) transfer.values.push_back(valueAt(varied, i));
            transfer.differs.assign(values, false);
            for (size_t e = 0; e < comparison_.elementNames().size(); ++e) {
                TransferCurve curve;
                curve.element = comparison_.elementNames()[e];
                // Only a build that has the element gets slots; an empty curve tells keepTransfer
                // there is nothing to copy.
                if (comparison_.beforeElement(e) >= 0) curve.before.resize(values);
                if (comparison_.afterElement(e) >= 0) curve.after.resize(values);
                transfer.curves.push_back(std::move(curve));
            }
            // Kept in the order of options_.varied, because keepTransfer finds a transfer by the
            // variable's place there.
            record_.transfers.push_back(std::move(transfer));
        }
    }

    // The input's shows, on each variable's line through the first values of the others.
    void keepTransfer(const std::vector<size_t>& place, bool differs) {
        for (size_t v = 0; v < place.size(); ++v) {
            bool onLine = true;
            // An input is on a variable's line when every other variable is at its first value.
            // With two variables, place (2, 0) fills slot 2 of the first, (0, 0) fills slot 0 of
            // both, and (2, 1) fills nothing.
            for (size_t other = 0; other < place.size(); ++other) onLine = onLine && (other == v || place[other] == 0);
            if (!onLine) continue;
            VariableTransfer& transfer = record_.transfers[v];
            transfer.differs[place[v]] = differs;
            for (size_t e = 0; e < transfer.curves.size(); ++e) {
                TransferCurve& curve = transfer.curves[e];
                // For an empty curve the element's index is -1, which must not be used on the
                // shows.
                if (!curve.before.empty())
                    curve.before[place[v]] = seenBefore_.shows[static_cast<size_t>(comparison_.beforeElement(e))];
                if (!curve.after.empty())
                    curve.after[place[v]] = seenAfter_.shows[static_cast<size_t>(comparison_.afterElement(e))];
            }
        }
    }

    void picture(const std::string& inputs, const std::string& words) {
        // One scale, taken from the wider picture, serves both. A width of 100 gives 3, 50 gives 6
        // held to 4, and 400 gives 0 raised to 1; the inner max keeps a width of 0 from being
        // divided by.
        const Picture a = before_.picture();
        const Picture b = after_.picture();
        // Small gauges enlarged to be seen, pixel for pixel.
        const int scale = std::clamp(320 / std::max(1, std::max(a.width, b.width)), 1, 4);
        DifferencePicture shown;
        shown.inputs = inputs;
        shown.words = words;
        shown.beforePng = encodePng(a, scale);
        shown.afterPng = encodePng(b, scale);
        shown.width = std::max(a.width, b.width) * scale;
        shown.height = std::max(a.height, b.height) * scale;
        record_.pictures.push_back(std::move(shown));
    }

    // Reached only with --out, the same condition under which runDiff makes the folder, so out_ is
    // not null here.
    void writeReport() {
        record_.before = options_.before;
        record_.after = options_.after;
        record_.varied = describeVaried(options_.varied);
        record_.set = describeSet(options_.variables);
        record_.passes = options_.passes;
        const std::string html = diffReportHtml(record_);
        out_->write("report.html", std::vector<uint8_t>(html.begin(), html.end()));
        std::printf("report: %s\n", visibleText(out_->pathOf("report.html")).c_str());
    }

    // Held by reference, so the caller's options must outlive the run.
    const DiffOptions& options_;
    const OutputFolder* out_;  // with --out
    InputGrid grid_;
    BuildUnderDiff before_;
    BuildUnderDiff after_;
    // Must stay declared after both builds: members are built in this order, and its constructor
    // reads their names.
    BuildComparison comparison_;
    Observation seenBefore_, seenAfter_;
    DiffRecord record_;
};

}  // namespace

int runDiff(const DiffOptions& options) {
    // Checked before any build is loaded.
    const double combinations = InputGrid(options.varied).count();
    if (combinations > static_cast<double>(mostDiffInputs)) {
        char count[40];
        // Below 1e15 the count is written in full; above, three significant digits such as 1.2e+20
        // keep it short enough for the buffer.
        std::snprintf(count, sizeof count, combinations < 1e15 ? "%.0f" : "%.3g", combinations);
        complain("the varied values make " + std::string(count) + " combinations, more than the " +
                 std::to_string(mostDiffInputs) + " one diff runs: vary fewer variables, or by a larger STEP");
        return exitUsage;
    }
    PanelCommandFrame frame;
    frame.command = "diff";
    frame.routineTimeoutSeconds = options.routineTimeoutSeconds;
    // A gauge failure reaches the frame only while a build loads or starts, before any input.
    return runPanelCommand(frame, [&](ModuleCopies& copies) {
        // Stays null without --out. Declared before the DiffRun, which keeps a bare pointer to it,
        // so that it is destroyed after it.
        std::unique_ptr<OutputFolder> out;
        if (!options.out.empty())
            out = std::make_unique<OutputFolder>(
                "--out " + options.out, options.out, std::vector<std::string>{"report.html"},
                std::vector<CommandInput>{{"the old build " + options.before, options.before},
                                          {"the new build " + options.after, options.after}});
        DiffRun run(options, copies, out.get());
        return run.run();
    });
}
