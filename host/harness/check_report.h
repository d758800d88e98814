// What one check found: findings in words, each a pass, a warning or a
// failure. The check's outcome is its worst finding.
//
// In a check child every finding is also written at once to the parent
// (check_child_protocol.h), so what was found before a crash still arrives.
#pragma once

#include <string>
#include <vector>

#include "routine_call.h"

enum class Outcome { pass, warning, failure };

const char* outcomeWord(Outcome outcome);  // "pass", "warning", "failure": the line protocol's words

// A rule that one check of the battery owns, though every check that calls
// the module may see it broken: a finding about it is listed under the check
// that owns it whenever that check runs as well.
enum class Rule {
    none,             // the check's own
    routineFault,     // a routine that crashed, hung or ended the process: it stops any check it meets
    timeBudget,       // a routine too slow to be called as often as the host calls it
    convention,       // arguments popped, EBX, ESI, EDI, EBP and the direction flag handed back
    fpuState,         // the x87 control word, MXCSR and the x87 stack handed back
    serviceCalls,     // the host's rules for the service calls and its records
    handlerServices,  // what a mouse handler may call
    lifetimes,        // timers, threads and hooks ended by the unload
    processState,     // the process-wide state given back, no lock left held
};
const char* ruleWord(Rule rule);  // "convention", ...: the line protocol's words
Rule ruleOfWord(const std::string& word);

struct Finding {
    Outcome outcome;
    std::string text;
    int times = 1;  // the same finding, seen again
    // The fault behind it, in words that do not change with the values given
    // or from run to run ("onInitialise of gauge Tavrin hangs"), when the
    // fault is one that other checks meet too; "" for a finding that is the
    // check's alone.
    std::string cause;
    Rule rule = Rule::none;
};

// A routine found too slow to be called as often as a check calls it, and the words of why.
struct SlowRoutine {
    RoutineKey routine;   // onUpdate of gauge Tavrin
    std::string why;      // "25.1 ms a call"
};

// A cause as every check names it: its words with every address taken out
// ("0x0012F3A0" becomes "0x..."), as those change from run to run.
std::string stableCause(const std::string& cause);

class CheckReport {
public:
    // In a check child each new finding also goes to the parent at once.
    explicit CheckReport(bool inChild = false) : inChild_(inChild) {}

    void pass(const std::string& text) { add(Outcome::pass, text); }
    void warn(const std::string& text) { add(Outcome::warning, text); }
    void fail(const std::string& text) { add(Outcome::failure, text); }
    void add(Outcome outcome, const std::string& text, const std::string& cause = "", Rule rule = Rule::none);
    // A failure that comes from a fault other checks may meet as well.
    void failFrom(const std::string& cause, const std::string& text, Rule rule = Rule::none) {
        add(Outcome::failure, text, cause, rule);
    }
    // A finding as it is, from another report.
    void keep(const Finding& finding);
    // A routine too slow for the checks after this one to call.
    void noteSlow(const SlowRoutine& slow);
    const std::vector<SlowRoutine>& slowRoutines() const { return slow_; }

    // Ends a child's report: how often each repeated finding was seen.
    void finish();
    // A finding (or its count) as a child reported it.
    void takeFromChild(Outcome outcome, const std::string& text, const std::string& cause, int times,
                       Rule rule = Rule::none);

    Outcome outcome() const;
    const std::vector<Finding>& findings() const { return findings_; }
    // The findings that make the outcome, most telling first: what a one-line summary shows.
    std::vector<const Finding*> telling() const;
    int failureCount() const;

private:
    bool inChild_;
    std::vector<Finding> findings_;
    std::vector<SlowRoutine> slow_;
};
