#include "check_command.h"
#include "common/wide_text.h"

#include <cstdio>
#include <cstring>

#include "checks.h"
#include "common/exit_code.h"
#include "common/file_paths.h"
#include "harness/child_process.h"
#include "harness/crash_guard.h"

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

void runInChild(const CheckOptions& options, const CheckDefinition& check, CheckReport& report) {
    // The child's own watchdog reports a hang with the routine it was in; this
    // is the last resort for a child that cannot even do that.
    const ChildRun run = runSelf(childArguments(options, check.name), options.timeoutSeconds + 30);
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
        if (line == "done")
            finished = true;
        else
            readFindingLine(line, &report);
        start = end + 1;
    }
    if (run.timedOut) {
        report.fail("no answer within " + std::to_string(options.timeoutSeconds + 30) + " s; the check was ended");
    } else if (run.exitCode == exitUnofferedSlot) {
        report.fail("the module called a host service the host does not offer: " + lastLines(run.errors, 1));
    } else if (!finished && report.failureCount() == 0) {
        report.fail("the check's process ended with code " + std::to_string(run.exitCode) + " before it finished" +
                    (run.errors.empty() ? "" : ": " + lastLines(run.errors, 2)));
    }
}

void printCheckLine(const CheckDefinition& check, const CheckReport& report, bool verbose) {
    const char* words[] = {"pass", "warning", "FAIL"};
    const std::vector<const Finding*> telling = report.telling();
    std::string reason = telling.empty() ? "" : telling.front()->text;
    if (!telling.empty() && telling.front()->times > 1) reason += " (" + std::to_string(telling.front()->times) + " times)";
    if (!verbose && telling.size() > 1) reason += " (and " + std::to_string(telling.size() - 1) + " more)";
    std::printf("  %-8s %-30s %s\n", words[static_cast<int>(report.outcome())], check.name, reason.c_str());
    if (verbose)
        for (const Finding& finding : report.findings()) {
            if (!telling.empty() && &finding == telling.front()) continue;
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
        guardCheckChild(options.timeoutSeconds);
        CheckReport report(stdout);
        check.run(options, report);
        report.finish();
        std::printf("done\n");
        std::fflush(stdout);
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
    if (options.inProcess) guardCheckChild(0);

    const char* checks = chosen.size() == 1 ? "check" : "checks";
    std::printf("panelhost check %s: %zu %s\n", fileNameOf(options.modulePath).c_str(), chosen.size(), checks);
    std::fflush(stdout);
    int passed = 0, warned = 0, failed = 0;
    for (const CheckDefinition* check : chosen) {
        CheckReport report;
        if (check->runsModuleCode && !options.inProcess)
            runInChild(options, *check, report);
        else
            check->run(options, report);
        if (report.findings().empty()) report.pass("nothing to check");
        printCheckLine(*check, report, options.verbose);
        switch (report.outcome()) {
            case Outcome::pass: ++passed; break;
            case Outcome::warning: ++warned; break;
            case Outcome::failure: ++failed; break;
        }
    }
    std::printf("%zu %s: %d passed, %d with warnings, %d failed\n", chosen.size(), checks, passed, warned, failed);
    return failed || (options.strict && warned) ? exitContractBroken : exitOk;
}
