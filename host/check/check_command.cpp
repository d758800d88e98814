#include "check_command.h"
#include "common/wide_text.h"

#include <cstdio>
#include <cstring>

#include "checks.h"
#include "common/exit_code.h"
#include "finding_routes.h"
#include "common/file_paths.h"
#include "harness/child_process.h"
#include "harness/check_child_protocol.h"
#include "harness/guard.h"

namespace {

std::string lastLines(const std::string& text, int count) {
    size_t end = text.size();
    while (end && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    size_t start = end;
    for (int lines = 0; start > 0 && lines < count; --start)
        if (text[start - 1] == '\n' && ++lines == count) break;
    std::string tail = text.substr(start, end - start);
    for (char& c : tail)
        if (c == '\n' || c == '\r') c = ' ';
    return tail;
}

// A routine that hung or was too slow, and why: later checks that need it are not run.
struct HungRoutine {
    std::string routine, check;
    bool slow;
    std::string why;  // after "which": "hung in records.module-variables"
};

void runInChild(const CheckOptions& options, const CheckDefinition& check, CheckReport& report,
                std::vector<HungRoutine>& hung) {
    CheckOptions childOptions = options;
    for (const HungRoutine& known : hung) childOptions.hung.push_back(known.routine);
    // The child's own watchdogs report a hang with the routine it was in; this
    // is the last resort for a child that cannot even do that.
    const ChildRun run = runSelf(childArguments(childOptions, check.name), options.timeoutSeconds + 30);
    if (!run.started) {
        report.fail(run.failure);
        return;
    }
    bool finished = false;
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        if (end == std::string::npos) end = run.output.size();
        std::string line = run.output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        ChildMessage message;
        if (!readChildMessage(line, &message)) continue;
        switch (message.kind) {
            case ChildMessage::Kind::done: finished = true; break;
            case ChildMessage::Kind::hung:
                hung.push_back({message.routine, check.name, false, std::string("hung in ") + check.name});
                break;
            case ChildMessage::Kind::slow:
                hung.push_back({message.routine, check.name, true,
                                "is over its time budget (" + message.text + ", in " + check.name + ")"});
                break;
            case ChildMessage::Kind::skipped: {
                const HungRoutine* known = nullptr;
                for (const HungRoutine& refused : hung)
                    if (refused.routine == message.routine) known = &refused;
                report.failFrom(message.routine + (known && known->slow ? " is over its time budget" : " hangs"),
                                "not run: it needs " + message.routine + ", which " +
                                    (known ? known->why : std::string("hung in an earlier check")));
                break;
            }
            case ChildMessage::Kind::finding:
                report.takeFromChild(message.outcome, message.text, message.cause, 0, message.rule);
                break;
            case ChildMessage::Kind::repeat:
                report.takeFromChild(message.outcome, message.text, std::string(), message.times);
                break;
        }
    }
    if (run.timedOut) {
        report.fail("no answer within " + std::to_string(options.timeoutSeconds + 30) + " s; the check was ended");
    } else if (!finished && report.failureCount() == 0) {
        report.fail("the check's process ended with code " + std::to_string(run.exitCode) + " before it finished" +
                    (run.errors.empty() ? "" : ": " + lastLines(run.errors, 2)));
    }
}

// A fault that made several checks fail: named once, below the check lines.
struct Cause {
    std::string text;
    std::vector<std::string> checks;
};

// The cause a failing check is marked with: that of the finding its line
// shows, its first failure. A line without one is a cause of its own.
const Finding* causedFailure(const CheckReport& report) {
    if (report.outcome() != Outcome::failure) return nullptr;
    const Finding* shown = report.telling().front();
    return shown->cause.empty() ? nullptr : shown;
}

void printCheckLine(const CheckDefinition& check, const CheckReport& report, bool verbose, int causeNumber) {
    const char* words[] = {"pass", "warning", "FAIL"};
    const std::vector<const Finding*> telling = report.telling();
    const Finding* shown = telling.empty() ? nullptr : telling.front();
    std::string reason = shown ? shown->text : "";
    if (shown && shown->times > 1) reason += " (" + std::to_string(shown->times) + " times)";
    if (!verbose && telling.size() > 1) reason += " (and " + std::to_string(telling.size() - 1) + " more)";
    if (causeNumber) reason += " [cause " + std::to_string(causeNumber) + "]";
    std::printf("  %-8s %-30s %s\n", words[static_cast<int>(report.outcome())], check.name, reason.c_str());
    if (verbose)
        for (const Finding& finding : report.findings()) {
            if (&finding == shown) continue;
            std::printf("  %-8s %-30s   %s: %s%s\n", "", "", outcomeWord(finding.outcome), finding.text.c_str(),
                        finding.times > 1 ? (" (" + std::to_string(finding.times) + " times)").c_str() : "");
        }
    std::fflush(stdout);
}

int listChecks() {
    for (const CheckDefinition& check : checkBattery()) std::printf("  %-30s %s\n", check.name, check.description);
    return exitOk;
}

int runChild(const CheckOptions& options) {
    for (const CheckDefinition& check : checkBattery()) {
        if (options.child != check.name) continue;
        startGuard(FaultPolicy::reportAndEnd, options.callTimeoutSeconds, &childFaultReport, options.timeoutSeconds);
        reportUnofferedSlotsThrough(reportUnofferedSlot);
        refuseRoutines(options.hung);
        CheckReport report(true);
        check.run(options, report);
        report.finish();
        writeChildMessage(ChildMessage{});
        return exitOk;
    }
    std::fprintf(stderr, "panelhost check: no check named %s\n", options.child.c_str());
    return exitUsage;
}

}  // namespace

int runCheck(const CheckOptions& options) {
    if (options.list) return listChecks();
    if (!options.child.empty()) return runChild(options);

    std::FILE* file = _wfopen(wideFromUtf8(options.modulePath).c_str(), L"rb");
    if (!file) {
        std::fprintf(stderr, "panelhost check: cannot open %s\n", options.modulePath.c_str());
        return exitUsage;
    }
    std::fclose(file);
    std::vector<const CheckDefinition*> chosen;
    for (const CheckDefinition& check : checkBattery())
        if (checkChosen(check, options.only)) chosen.push_back(&check);
    if (chosen.empty()) {
        std::fprintf(stderr, "panelhost check: no check is named or grouped as asked (see --list)\n");
        return exitUsage;
    }
    if (options.inProcess) {
        startGuard(FaultPolicy::reportAndEnd, options.callTimeoutSeconds, &childFaultReport);
        reportUnofferedSlotsThrough(reportUnofferedSlot);
    }

    const char* checks = chosen.size() == 1 ? "check" : "checks";
    std::printf("panelhost check %s: %zu %s\n", fileNameOf(options.modulePath).c_str(), chosen.size(), checks);
    std::fflush(stdout);
    int passed = 0, warned = 0, failed = 0;
    std::vector<HungRoutine> hung;
    std::vector<Cause> causes;
    FindingRoutes routes(chosen);
    int ownFaults = 0;  // failing checks whose line names no cause: each is a cause of its own
    for (const CheckDefinition* check : chosen) {
        CheckReport found;
        if (check->runsModuleCode && !options.inProcess)
            runInChild(options, *check, found, hung);
        else
            check->run(options, found);
        CheckReport report = routes.route(*check, found);
        if (report.findings().empty()) report.pass("nothing to check");
        int causeNumber = 0;
        if (const Finding* caused = causedFailure(report)) {
            for (size_t i = 0; i < causes.size() && !causeNumber; ++i)
                if (causes[i].text == caused->cause) causeNumber = static_cast<int>(i) + 1;
            if (!causeNumber) {
                causes.push_back({caused->cause, {}});
                causeNumber = static_cast<int>(causes.size());
            }
            causes[static_cast<size_t>(causeNumber) - 1].checks.push_back(check->name);
        }
        ownFaults += report.outcome() == Outcome::failure && !causeNumber;
        printCheckLine(*check, report, options.verbose, causeNumber);
        switch (report.outcome()) {
            case Outcome::pass: ++passed; break;
            case Outcome::warning: ++warned; break;
            case Outcome::failure: ++failed; break;
        }
    }
    for (size_t i = 0; i < causes.size(); ++i) {
        std::string explained;
        for (const std::string& name : causes[i].checks) explained += (explained.empty() ? "" : ", ") + name;
        const size_t count = causes[i].checks.size();
        std::printf("cause %zu: %s; explains %zu %s: %s\n", i + 1, causes[i].text.c_str(), count,
                    count == 1 ? "check" : "checks", explained.c_str());
    }
    const int faults = static_cast<int>(causes.size()) + ownFaults;
    std::printf("%zu %s: %d passed, %d with warnings, %d failed", chosen.size(), checks, passed, warned, failed);
    if (failed) std::printf(", from %d %s", faults, faults == 1 ? "cause" : "causes");
    std::printf("\n");
    return failed || (options.strict && warned) ? exitContractBroken : exitOk;
}
