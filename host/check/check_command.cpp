#include "check_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "checks.h"
#include "common/exit_code.h"
#include "common/file_bytes.h"
#include "common/text_lines.h"
#include "finding_routes.h"
#include "common/file_paths.h"
#include "common/nearest_word.h"
#include "common/output_path.h"
#include "common/wide_text.h"
#include "harness/child_process.h"
#include "harness/check_child_protocol.h"
#include "harness/guard.h"
#include "junit_report.h"
#include "module_list.h"
#include "sarif_report.h"
#include "state_at_rest.h"
#include "stand_in/panel_window.h"

namespace {

// Gives the last `count` lines as one line, with line ends turned into spaces: "a\nb\nc\n" with a
// count of 2 gives "b c". Trailing line ends are dropped first, or they would count as lines.
std::string lastLines(const std::string& text, int count) {
    size_t end = text.size();
    while (end && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    size_t start = end;
    // The break comes before the step back, so `start` stays just after the line end that was
    // found.
    for (int lines = 0; start > 0 && lines < count; --start)
        if (text[start - 1] == '\n' && ++lines == count) break;
    std::string tail = text.substr(start, end - start);
    for (char& c : tail)
        if (c == '\n' || c == '\r') c = ' ';
    return tail;
}

// A routine that hung or was too slow, and why: later checks that need it are not run.
struct HungRoutine {
    RoutineKey routine;
    std::string check;
    bool slow;
    std::string why;  // after "which": "hung in records.module-variables"
};

// What the module printed, as a finding's words: its first bytes, with what
// cannot be seen as \xNN, so nothing of it reads as the checker's.
std::string printedWords(const std::string& kept, size_t bytes) {
    constexpr size_t shown = 300;
    std::string text = kept.substr(0, shown);
    const bool whole = bytes <= text.size();
    if (whole)
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::string words = visibleText(text);
    if (!whole) words += "... (" + std::to_string(bytes) + " bytes in all)";
    return words;
}

// What one check run in a child came to: its findings, and why it did not
// run when it needed a routine that had hung.
struct ChildCheck {
    CheckReport report;
    std::string notRun;
};

// Far more than a check says on its channel: 200 findings of 2 KB, their repeats and the slow routines.
constexpr size_t channelBytesOfACheck = 8 * 1024 * 1024;

// The parent's hearing of the checks one child runs, in order. Only the
// channel speaks for a check, and only in lines with this run's token; its
// lines up to its "done" are that check's, and so is what the module printed
// before it.
class ChildHearing {
public:
    ChildHearing(const CheckOptions& options, const std::vector<const CheckDefinition*>& checks, size_t first,
                 std::vector<HungRoutine>& hung, const std::function<void(size_t, ChildCheck&)>& judged)
        : options_(options), checks_(checks), first_(first), next_(first), hung_(hung), judged_(judged) {}

    size_t next() const { return next_; }
    // The environment message of the check the child was in, when the child
    // then ended as it said: the machine, not the gauge.
    bool saidEnvironment() const { return saidEnvironment_; }
    // Not a line since it started: not even its first check's greeting taken.
    bool silentSinceItStarted() const { return next_ == first_ && !heardAny_; }
    const std::string& environment() const { return environment_; }

    // Takes every whole line that has arrived; true when a check came to its end.
    bool hear(ChildRun& run) {
        bool movedOn = false;
        size_t start = 0;
        for (;;) {
            const size_t end = run.messages.find('\n', start);
            if (end == std::string::npos) break;
            std::string line = run.messages.substr(start, end - start);
            start = end + 1;
            channelBytes_ += line.size() + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && next_ < checks_.size()) movedOn = hearLine(line, run) || movedOn;
        }
        run.messages.erase(0, start);
        // A line without an end, past what any check says, is not kept.
        if (channelBytes_ + run.messages.size() > channelBytesOfACheck) {
            channelBytes_ += run.messages.size();
            run.messages.clear();
        }
        return movedOn;
    }

    // The child has ended: the check it was in, if any, ends with it.
    void ended(ChildRun& run) {
        hear(run);
        if (!run.messages.empty() && next_ < checks_.size()) {
            channelBytes_ += run.messages.size();
            hearLine(run.messages, run);
            run.messages.clear();
        }
        if (next_ >= checks_.size()) return;
        if (saidEnvironment_ && !run.timedOut && run.exitCode == exitEnvironment) return;
        // Between two checks, having said nothing more: the child handed the
        // rest to a fresh one.
        if (next_ > first_ && !heardAny_ && !run.timedOut && run.exitCode == exitOk) return;
        saidEnvironment_ = false;
        close(run, false);
    }

private:
    bool hearLine(const std::string& line, ChildRun& run) {
        heardAny_ = true;
        const bool cut = channelBytes_ > channelBytesOfACheck;
        ChildMessage message;
        if (!readChannelMessage(line, run.token, &message)) {
            if (!cut) foreign_.push_back(line);
            return false;
        }
        const CheckDefinition& check = *checks_[next_];
        switch (message.kind) {
            case ChildMessage::Kind::done: close(run, true); return true;
            case ChildMessage::Kind::environment:
                // Taken only if the child then ends as it said.
                saidEnvironment_ = true;
                environment_ = message.text.empty() ? panelWindowUnavailableWords() : message.text;
                break;
            case ChildMessage::Kind::ended:
                endedDuring_ = message.routine;
                ended_ = true;
                break;
            case ChildMessage::Kind::hung:
                hung_.push_back({message.routine, check.name, false, std::string("hung in ") + check.name});
                break;
            case ChildMessage::Kind::slow:
                hung_.push_back({message.routine, check.name, true,
                                 "is over its time budget (" + message.text + ", in " + check.name + ")"});
                break;
            case ChildMessage::Kind::skipped: {
                const HungRoutine* known = nullptr;
                for (const HungRoutine& refused : hung_)
                    if (refused.routine == message.routine) known = &refused;
                const std::string routine = message.routine.words();
                current_.notRun = "not run: it needs " + routine + ", which " +
                                  (known ? known->why : std::string("hung in an earlier check"));
                current_.report.failFrom(routine + (known && known->slow ? " is over its time budget" : " hangs"),
                                         current_.notRun, known && known->slow ? Rule::timeBudget : Rule::routineFault);
                break;
            }
            case ChildMessage::Kind::finding:
                if (!cut) current_.report.takeFromChild(message.outcome, message.text, message.cause, 0, message.rule);
                break;
            case ChildMessage::Kind::repeat:
                if (!cut) current_.report.takeFromChild(message.outcome, message.text, std::string(), message.times);
                break;
        }
        return false;
    }

    // The check the child was in is over: with its "done", or with the child's end.
    void close(ChildRun& run, bool finished) {
        CheckReport& report = current_.report;
        if (!foreign_.empty())
            report.failFrom("the module writes into the check's own channel",
                            "the check's channel carried " + std::to_string(foreign_.size()) +
                                (foreign_.size() == 1 ? " line" : " lines") +
                                " that the checker did not write, so the module wrote into it: \"" +
                                printedWords(foreign_.front(), foreign_.front().size()) + "\"");
        if (channelBytes_ > channelBytesOfACheck)
            report.failFrom("the module writes into the check's own channel",
                            "the check's channel carried more than any check says; the module wrote into it");
        const bool printedErrors = run.errorBytes && !run.timedOut && (finished || ended_ || report.failureCount());
        if (finished) {
        } else if (run.timedOut) {
            report.fail("no answer within " + std::to_string(options_.timeoutSeconds + 30) + " s; the check was ended");
        } else if (ended_) {
            const std::string routine = endedDuring_.kind == RoutineKind::none ? std::string("the checker's own code")
                                                                               : endedDuring_.words();
            report.failFrom(routine + " ends the process",
                            "the module ended the process (exit code " + std::to_string(run.exitCode) + ") during " +
                                routine,
                            Rule::routineFault);
        } else if (report.failureCount() == 0) {
            report.fail("the check's process ended with code " + std::to_string(run.exitCode) + " before it finished" +
                        (run.errors.empty() ? "" : ": " + visibleText(lastLines(run.errors, 2))));
        }
        if (run.outputBytes) report.pass("the module printed: " + printedWords(run.output, run.outputBytes));
        if (printedErrors)
            report.pass("the module printed on standard error: " + printedWords(run.errors, run.errorBytes));
        // What the module prints from here on is the next check's.
        run.output.clear();
        run.errors.clear();
        run.outputBytes = run.errorBytes = 0;
        judged_(next_++, current_);
        current_ = ChildCheck();
        foreign_.clear();
        channelBytes_ = 0;
        ended_ = false;
        endedDuring_ = RoutineKey();
        saidEnvironment_ = false;
        heardAny_ = false;
    }

    const CheckOptions& options_;
    const std::vector<const CheckDefinition*>& checks_;
    const size_t first_;  // the check the child started with
    size_t next_;         // the check the child is in
    bool heardAny_ = false;  // a line since the last check's end
    std::vector<HungRoutine>& hung_;
    const std::function<void(size_t, ChildCheck&)>& judged_;
    ChildCheck current_;
    std::vector<std::string> foreign_;  // lines on the channel the child did not write
    size_t channelBytes_ = 0;           // of the current check
    bool ended_ = false;
    RoutineKey endedDuring_;
    bool saidEnvironment_ = false;
    std::string environment_;
};

// Runs `checks` in a child, in order, and hands each to `judged` as it ends.
// A fresh child starts only where one ended before the last check (it crashed
// or hung, or found the process not as the checks need it), at the check after
// the one it ended in, and spares the routines that hung. False, with what the
// machine lacks in *environment, when a child could not be served by this
// machine: the check came to nothing about the gauge.
bool runInChildren(const CheckOptions& options, const std::vector<const CheckDefinition*>& checks,
                   std::vector<HungRoutine>& hung, std::string* environment,
                   const std::function<void(size_t, ChildCheck&)>& judged) {
    size_t first = 0;
    bool retriedSilent = false;
    while (first < checks.size()) {
        CheckOptions childOptions = options;
        for (const HungRoutine& known : hung) childOptions.hung.push_back(routineCode(known.routine));
        std::vector<std::string> names;
        for (size_t i = first; i < checks.size(); ++i) names.push_back(checks[i]->name);
        ChildHearing hearing(options, checks, first, hung, judged);
        // The child's own watchdogs report a hang with the routine it was in;
        // this is the last resort for a child that cannot even do that.
        ChildRun run = runSelf(childArguments(childOptions, names), options.timeoutSeconds + 30,
                               [&hearing](ChildRun& heard) { return hearing.hear(heard); });
        if (!run.started) {
            ChildCheck failed;
            failed.report.fail(run.failure);
            judged(first, failed);
            ++first;
            continue;
        }
        // A child that said nothing at all before its time ran out most likely
        // never got going (Wine starting it on a machine kept busy): its
        // check runs once more, in a fresh child, before the silence counts.
        hearing.hear(run);
        if (run.timedOut && hearing.silentSinceItStarted() && !retriedSilent) {
            retriedSilent = true;
            continue;
        }
        hearing.ended(run);
        if (hearing.saidEnvironment()) {
            *environment = hearing.environment();
            return false;
        }
        first = hearing.next();
    }
    return true;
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

// The outcome and name columns that start a check's line.
std::string checkColumns(const char* outcome, const char* name) {
    char columns[128];
    std::snprintf(columns, sizeof columns, "  %-8s %-30s ", outcome, name);
    return columns;
}

// What a check's line says after its name.
std::string checkReason(const CheckReport& report, bool verbose, int causeNumber) {
    const std::vector<const Finding*> telling = report.telling();
    const Finding* shown = telling.empty() ? nullptr : telling.front();
    std::string reason = shown ? visibleText(shown->text) : "";
    if (shown && shown->times > 1) reason += " (" + std::to_string(shown->times) + " times)";
    if (!verbose && telling.size() > 1) reason += " (and " + std::to_string(telling.size() - 1) + " more)";
    if (causeNumber) reason += " [cause " + std::to_string(causeNumber) + "]";
    return reason;
}

// Under a finding that is not a pass, what to do about it, once a check for each advice.
void addMendLine(const CheckDefinition& check, const Finding& finding, std::vector<const char*>& shown,
                 std::string& lines) {
    if (finding.outcome == Outcome::pass) return;
    const char* advice = mendAdviceFor(check, finding);
    if (std::find(shown.begin(), shown.end(), advice) != shown.end()) return;
    shown.push_back(advice);
    lines += std::string(11, ' ') + "to mend: " + advice + "\n";
}

// The check's line and what to do about it, and with verbose a line for each
// of its other findings.
std::string checkLines(const CheckDefinition& check, const CheckReport& report, bool verbose, int causeNumber) {
    const char* words[] = {"pass", "warning", "FAIL"};
    const std::vector<const Finding*> telling = report.telling();
    std::string lines = checkColumns(words[static_cast<int>(report.outcome())], check.name) +
                        checkReason(report, verbose, causeNumber) + "\n";
    std::vector<const char*> mendShown;
    if (!telling.empty()) addMendLine(check, *telling.front(), mendShown, lines);
    if (verbose)
        for (const Finding& finding : report.findings()) {
            if (!telling.empty() && &finding == telling.front()) continue;
            lines += checkColumns("", "") + "  " + outcomeWord(finding.outcome) + ": " + visibleText(finding.text) +
                     (finding.times > 1 ? " (" + std::to_string(finding.times) + " times)" : "") + "\n";
            addMendLine(check, finding, mendShown, lines);
        }
    return lines;
}

std::string causeLine(size_t index, const Cause& cause) {
    std::string explained;
    for (const std::string& name : cause.checks) explained += (explained.empty() ? "" : ", ") + name;
    const size_t count = cause.checks.size();
    return "cause " + std::to_string(index + 1) + ": " + visibleText(cause.text) + "; explains " + std::to_string(count) +
           (count == 1 ? " check: " : " checks: ") + explained + "\n";
}

int listChecks() {
    for (const CheckDefinition& check : checkBattery()) std::printf("  %-30s %s\n", check.name, check.description);
    return exitOk;
}

int runChild(const CheckOptions& options) {
    std::vector<const CheckDefinition*> checks;
    for (const std::string& name : options.child) {
        const CheckDefinition* named = nullptr;
        for (const CheckDefinition& check : checkBattery())
            if (name == check.name) named = &check;
        if (!named) {
            std::fprintf(stderr, "panelhost check: no check named %s\n", name.c_str());
            return exitUsage;
        }
        checks.push_back(named);
    }
    // First of all, before the module can be loaded: the parent's channel.
    openParentChannel();
    if (!options.desktop.empty()) usePanelDesktop(options.desktop);
    reportUnofferedSlotsThrough(reportUnofferedSlot);
    std::vector<RoutineKey> refused;
    for (const std::string& code : options.hung) {
        RoutineKey key;
        if (readRoutineCode(code, &key)) refused.push_back(key);
    }
    // Each check has the whole of its time: the guard's clock starts again at each.
    const auto startTheGuard = [&options] {
        startGuard(FaultPolicy::reportAndEnd, options.callTimeoutSeconds, &childFaultReport, options.timeoutSeconds);
    };
    startTheGuard();
    // Where the checks begin: the state each check must leave for the next to run here.
    const StateAtRest atStart = takeStateAtRest();
    for (size_t i = 0; i < checks.size(); ++i) {
        // The one place between two checks where the process is compared
        // with what the first found: the last check must have left it so for
        // the next to run here; otherwise the rest run in a fresh child, which
        // the parent starts.
        if (i && !stateAtRestChange(atStart, takeStateAtRest()).empty()) {
            letProcessEnd();
            return exitOk;
        }
        startChildCheck();
        startTheGuard();
        refuseRoutines(refused);
        CheckReport report(true);
        checks[i]->run(options, report);
        report.finish();
        for (const SlowRoutine& slow : report.slowRoutines()) refused.push_back(slow.routine);
        writeCheckDone();
        // What a module did in a check that failed may be anything: the rest
        // run in a fresh child.
        if (report.outcome() == Outcome::failure) return exitOk;
    }
    return exitOk;
}

// What one check came to.
struct JudgedCheck {
    const CheckDefinition* check = nullptr;
    CheckReport report;
    int causeNumber = 0;
    std::string notRun;  // why it did not run, when a routine it needs had hung
    double seconds = 0;
};

// What one module came to: each check in order, and the faults behind them.
struct ModuleVerdict {
    std::string startedAt;  // local time, as the JUnit file gives it
    double seconds = 0;
    std::vector<JudgedCheck> checks;
    std::vector<Cause> causes;
    bool failed = false;  // a check failed, or with --strict warned
    std::string environment;  // what the machine lacks, when it could not serve the checks: then none was judged
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", local);
    return text;
}

// The battery on one module, a line per check as it finishes, then the causes
// and the module's summary.
ModuleVerdict judgeModule(const CheckOptions& options, const std::vector<const CheckDefinition*>& chosen) {
    ModuleVerdict verdict;
    verdict.startedAt = localTimestamp();
    const auto moduleStarted = std::chrono::steady_clock::now();
    const char* checks = chosen.size() == 1 ? "check" : "checks";
    std::printf("panelhost check %s: %zu %s\n", visibleText(options.modulePath).c_str(), chosen.size(), checks);
    std::fflush(stdout);
    int passed = 0, warned = 0, failed = 0;
    std::vector<HungRoutine> hung;
    std::vector<Cause>& causes = verdict.causes;
    FindingRoutes routes(chosen);
    int ownFaults = 0;  // failing checks whose line names no cause: each is a cause of its own
    auto checkStarted = std::chrono::steady_clock::now();
    // Each check as it ends, in order.
    const auto judge = [&](const CheckDefinition* check, CheckReport& found, const std::string& notRun) {
        verdict.checks.emplace_back();
        JudgedCheck& judged = verdict.checks.back();
        judged.check = check;
        judged.notRun = notRun;
        judged.report = routes.route(*check, found);
        CheckReport& report = judged.report;
        judged.seconds = secondsSince(checkStarted);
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
        judged.causeNumber = causeNumber;
        ownFaults += report.outcome() == Outcome::failure && !causeNumber;
        std::fputs(checkLines(*check, report, options.verbose, causeNumber).c_str(), stdout);
        std::fflush(stdout);
        switch (report.outcome()) {
            case Outcome::pass: ++passed; break;
            case Outcome::warning: ++warned; break;
            case Outcome::failure: ++failed; break;
        }
        checkStarted = std::chrono::steady_clock::now();
    };
    for (size_t i = 0; i < chosen.size();) {
        if (!chosen[i]->runsModuleCode || options.inProcess) {
            CheckReport found;
            chosen[i]->run(options, found);
            judge(chosen[i++], found, std::string());
            continue;
        }
        // The checks that run module code, one after another in one child.
        std::vector<const CheckDefinition*> inChild;
        while (i < chosen.size() && chosen[i]->runsModuleCode) inChild.push_back(chosen[i++]);
        const std::function<void(size_t, ChildCheck&)> judgeInChild = [&](size_t index, ChildCheck& found) {
            judge(inChild[index], found.report, found.notRun);
        };
        if (!runInChildren(options, inChild, hung, &verdict.environment, judgeInChild)) return verdict;
    }
    for (size_t i = 0; i < causes.size(); ++i) std::fputs(causeLine(i, causes[i]).c_str(), stdout);
    const int faults = static_cast<int>(causes.size()) + ownFaults;
    std::printf("%zu %s: %d passed, %d with warnings, %d failed", chosen.size(), checks, passed, warned, failed);
    if (failed) std::printf(", from %d %s", faults, faults == 1 ? "cause" : "causes");
    std::printf("\n");
    std::fflush(stdout);
    verdict.failed = failed || (options.strict && warned);
    verdict.seconds = secondsSince(moduleStarted);
    return verdict;
}

// A check that stopped at a routine that had hung, and found nothing wrong
// before it, was not run: a skip, not one more failure of the same fault.
bool onlyNotRun(const JudgedCheck& judged) {
    if (judged.notRun.empty()) return false;
    for (const Finding& finding : judged.report.findings())
        if (finding.outcome == Outcome::failure && finding.text != judged.notRun) return false;
    return true;
}

// The module as a test suite: each check a case, a failing one with every
// line of the check and the line of its cause.
JUnitSuite junitSuiteOf(const std::string& path, const ModuleVerdict& verdict, bool strict) {
    JUnitSuite suite;
    suite.name = path;
    suite.timestamp = verdict.startedAt;
    suite.seconds = verdict.seconds;
    for (const JudgedCheck& judged : verdict.checks) {
        JUnitCase test;
        test.name = judged.check->name;
        test.seconds = judged.seconds;
        std::string lines = checkLines(*judged.check, judged.report, true, judged.causeNumber);
        if (judged.causeNumber) {
            const size_t index = static_cast<size_t>(judged.causeNumber) - 1;
            lines += causeLine(index, verdict.causes[index]);
        }
        const Outcome outcome = judged.report.outcome();
        if (onlyNotRun(judged)) {
            test.result = JUnitCase::Result::skipped;
            test.message = visibleText(judged.notRun);
        } else if (outcome == Outcome::failure || (strict && outcome == Outcome::warning)) {
            test.result = JUnitCase::Result::failed;
            test.failureType = outcome == Outcome::failure ? "failure" : "warning";
            test.message = checkReason(judged.report, false, judged.causeNumber);
            test.details = lines;
        } else if (outcome == Outcome::warning) {
            test.output = lines;
        }
        suite.cases.push_back(test);
    }
    return suite;
}

bool writeJUnit(const std::string& path, const std::vector<JUnitSuite>& suites) {
    const std::string xml = junitDocument(suites);
    std::string error;
    if (writeOutputFileBytes(path, std::vector<uint8_t>(xml.begin(), xml.end()), &error)) return true;
    std::fprintf(stderr, "panelhost check: cannot write %s: %s\n", visibleText(path).c_str(), visibleText(error).c_str());
    return false;
}

// What the module came to in SARIF: a result for each finding that is not a
// pass, in the words the check's line gives it, a failure an error and a
// warning a warning (with --strict an error too); but not the skips of checks
// that needed a routine that had hung: the check where it hung says so once.
void addSarifResults(const std::string& path, const ModuleVerdict& verdict, bool strict,
                     std::vector<SarifResult>& results) {
    for (const JudgedCheck& judged : verdict.checks) {
        const bool skipped = onlyNotRun(judged);
        for (const Finding& finding : judged.report.findings()) {
            if (finding.outcome == Outcome::pass || (skipped && finding.text == judged.notRun)) continue;
            SarifResult result;
            result.ruleId = judged.check->name;
            result.error = finding.outcome == Outcome::failure || strict;
            result.message = visibleText(finding.text) +
                             (finding.times > 1 ? " (" + std::to_string(finding.times) + " times)" : "");
            result.cause = visibleText(finding.cause);
            result.mend = mendAdviceFor(*judged.check, finding);
            result.modulePath = path;
            result.times = finding.times;
            results.push_back(result);
        }
    }
}

bool writeSarif(const std::string& path, const SarifLog& log) {
    const std::string text = sarifDocument(log);
    std::string error;
    if (writeOutputFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()), &error)) return true;
    std::fprintf(stderr, "panelhost check: cannot write %s: %s\n", visibleText(path).c_str(), visibleText(error).c_str());
    return false;
}

// Where relative module paths count from, for the SARIF file's base URI.
std::string currentFolder() {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::current_path(failed);
    return failed ? std::string() : utf8FromPath(folder);
}

// The first name --only gives that names no check and no group, or "": a typo
// in a CI line must not drop a check unseen. *nearest is what it may have meant.
std::string unknownChosenName(const std::vector<std::string>& only, std::string* nearest) {
    std::vector<std::string> known;
    for (const CheckDefinition& check : checkBattery()) {
        const std::string name = check.name;
        const std::string group = name.substr(0, name.find('.'));
        if (std::find(known.begin(), known.end(), group) == known.end()) known.push_back(group);
        known.push_back(name);
    }
    for (const std::string& wanted : only) {
        bool named = false;
        for (const CheckDefinition& check : checkBattery()) named = named || checkChosen(check, {wanted});
        if (named) continue;
        *nearest = didYouMean(wanted, known);
        return wanted;
    }
    return std::string();
}

}  // namespace

int runCheck(const CheckOptions& options) {
    if (options.list) return listChecks();
    if (!options.child.empty()) return runChild(options);
    std::string nearest;
    const std::string unknown = unknownChosenName(options.only, &nearest);
    if (!unknown.empty()) {
        std::fprintf(stderr, "panelhost check: --only names no check or group `%s`%s (see --list)\n",
                     visibleText(unknown).c_str(), nearest.c_str());
        return exitUsage;
    }

    std::vector<std::string> modules;
    std::string error;
    if (!listModules(options.paths, &modules, &error)) {
        std::fprintf(stderr, "panelhost check: %s\n", visibleText(error).c_str());
        return exitUsage;
    }
    std::vector<const CheckDefinition*> chosen;
    for (const CheckDefinition& check : checkBattery())
        if (checkChosen(check, options.only)) chosen.push_back(&check);
    if (chosen.empty()) {
        std::fprintf(stderr, "panelhost check: no check is named or grouped as asked (see --list)\n");
        return exitUsage;
    }
    // The files are written before the first check, so a path that cannot
    // take one ends the run before it costs anything, and again after each
    // module, so they hold every module judged even if the run is cut short.
    std::vector<JUnitSuite> suites;
    const bool junit = !options.junitPath.empty();
    const bool sarif = !options.sarifPath.empty();
    std::vector<CommandInput> inputs;
    for (const std::string& module : modules) inputs.push_back({"the module " + module, module});
    for (const auto& [option, path] : {std::pair<std::string, std::string>{"--junit", options.junitPath},
                                       std::pair<std::string, std::string>{"--sarif", options.sarifPath}}) {
        if (path.empty()) continue;
        const std::string problem = outputFileProblem(option + " " + path, path, inputs);
        if (!problem.empty()) {
            std::fprintf(stderr, "panelhost check: %s\n", problem.c_str());
            return exitUsage;
        }
    }
    if (junit && !writeJUnit(options.junitPath, suites)) return exitCannotWrite;
    SarifLog sarifLog;
    if (sarif) {
        if (junit && sameFile(fileIdentity(options.sarifPath), fileIdentity(options.junitPath))) {
            std::fprintf(stderr, "panelhost check: --sarif %s is the --junit file: name another file\n",
                         visibleText(options.sarifPath).c_str());
            return exitUsage;
        }
        sarifLog.toolVersion = options.toolVersion;
        sarifLog.currentFolder = currentFolder();
        for (const CheckDefinition* check : chosen) sarifLog.rules.push_back({check->name, check->description, check->mend.line});
        if (!writeSarif(options.sarifPath, sarifLog)) return exitCannotWrite;
    }
    if (options.inProcess) {
        startGuard(FaultPolicy::reportAndEnd, options.callTimeoutSeconds, &childFaultReport);
        reportUnofferedSlotsThrough(reportUnofferedSlot);
        catchModuleExit();
    }

    // The children's windows go on the parent's desktop, which the parent
    // holds for the whole run.
    if (!options.inProcess) enterPanelDesktop();
    int passed = 0, failed = 0;
    bool written = true;
    for (size_t i = 0; i < modules.size(); ++i) {
        if (i) std::printf("\n");
        CheckOptions moduleOptions = options;
        moduleOptions.modulePath = modules[i];
        // Every child of the run opens its windows on one desktop.
        moduleOptions.desktop = panelDesktopName();
        const ModuleVerdict verdict = judgeModule(moduleOptions, chosen);
        if (!verdict.environment.empty()) {
            // Not the gauge's finding: the machine, which would fail every module the same way.
            std::fflush(stdout);
            std::fprintf(stderr, "panelhost check: %s%s\n", environmentCannotServe, verdict.environment.c_str());
            return exitEnvironment;
        }
        ++(verdict.failed ? failed : passed);
        if (junit) {
            suites.push_back(junitSuiteOf(modules[i], verdict, options.strict));
            written = writeJUnit(options.junitPath, suites);
        }
        if (sarif) {
            addSarifResults(modules[i], verdict, options.strict, sarifLog.results);
            written = writeSarif(options.sarifPath, sarifLog) && written;
        }
    }
    // The modules, in the words CI tools read at the end of a test run, named
    // as such: the lines before count checks.
    const int judged = passed + failed;
    std::printf("\n%d %s: %d passed, %d failed\n", judged, judged == 1 ? "module" : "modules", passed, failed);
    letProcessEnd();
    if (!written) return exitCannotWrite;
    return failed ? exitContractBroken : exitOk;
}
