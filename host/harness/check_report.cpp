/*
 * Collects a check's findings, merging equal ones into a count, and translates outcomes and rules
 * to and from the words of the line protocol. In a child, a new finding or slow routine is written
 * to the parent as it is noted, while repeats are only counted until finish() sends the totals.
 * The parent's report rebuilds the same list through takeFromChild(). Both sides recognise a
 * finding by outcome and text together, so a repeat must carry exactly the text first sent.
 */
#include "check_report.h"

#include <cctype>

#include "check_child_message.h"

namespace {

const struct {
    Rule rule;
    const char* word;
} ruleWords[] = {{Rule::none, "none"},           {Rule::convention, "convention"},
                 {Rule::fpuState, "fpu-state"},  {Rule::serviceCalls, "service-calls"},
                 {Rule::handlerServices, "handler-services"}, {Rule::lifetimes, "lifetimes"},
                 {Rule::processState, "process-state"}, {Rule::routineFault, "routine-fault"},
                 {Rule::timeBudget, "time-budget"}};

}  // namespace

const char* ruleWord(Rule rule) {
    for (const auto& known : ruleWords)
        if (known.rule == rule) return known.word;
    return "none";
}

// An unknown word yields Rule::none, so the finding then counts as the check's own.
Rule ruleOfWord(const std::string& word) {
    for (const auto& known : ruleWords)
        if (word == known.word) return known.rule;
    return Rule::none;
}

// An address is 0x and six to eight hexadecimal digits; ids, control words
// and offsets inside a module ("Quillet.gau+0x1024") are shorter or follow a '+'.
std::string stableCause(const std::string& cause) {
    std::string stable;
    for (size_t i = 0; i < cause.size();) {
        size_t digits = 0;
        // "0x0012F3A0" has eight digits and becomes "0x...", while "0x37F" has three and is copied
        // character by character. The cast is needed because isxdigit is undefined for negative
        // char values.
        if (cause.compare(i, 2, "0x") == 0 && (i == 0 || cause[i - 1] != '+'))
            while (i + 2 + digits < cause.size() && std::isxdigit(static_cast<unsigned char>(cause[i + 2 + digits])))
                ++digits;
        if (digits >= 6) {
            stable += "0x...";
            i += 2 + digits;
        } else {
            stable += cause[i++];
        }
    }
    return stable;
}

const char* outcomeWord(Outcome outcome) {
    switch (outcome) {
        case Outcome::pass: return "pass";
        case Outcome::warning: return "warning";
        case Outcome::failure: return "failure";
    }
    return "failure";
}

// A fault met in every one of ten thousand passes is one finding, counted.
void CheckReport::add(Outcome outcome, const std::string& text, const std::string& cause, Rule rule) {
    // Matching comes before the size limit, so known findings are still counted once the list is
    // full. The cause and rule of the first sighting stay.
    for (Finding& finding : findings_)
        if (finding.outcome == outcome && finding.text == text) {
            ++finding.times;
            return;
        }
    // Bounded, so a module that fails in a thousand different ways still ends its report.
    if (findings_.size() >= 200) return;
    findings_.push_back({outcome, text, 1, stableCause(cause), rule});
    if (inChild_) {
        ChildMessage message;
        message.kind = ChildMessage::Kind::finding;
        message.outcome = outcome;
        message.text = text;
        message.cause = findings_.back().cause;
        message.rule = rule;
        writeChildMessage(message);
    }
}

// Unlike add(), this neither raises the count of a known finding nor sends anything to the parent.
void CheckReport::keep(const Finding& finding) {
    for (const Finding& known : findings_)
        if (known.outcome == finding.outcome && known.text == finding.text) return;
    findings_.push_back(finding);
}

void CheckReport::noteSlow(const SlowRoutine& slow) {
    slow_.push_back(slow);
    if (inChild_) {
        ChildMessage message;
        message.kind = ChildMessage::Kind::slow;
        message.routine = slow.routine;
        message.text = slow.why;
        writeChildMessage(message);
    }
}

void CheckReport::finish() {
    if (!inChild_) return;
    // A finding seen 10000 times costs two lines: the finding itself and one repeat with 10000. A
    // child that dies before this leaves the parent's count at 1.
    for (const Finding& finding : findings_)
        if (finding.times > 1) {
            ChildMessage message;
            message.kind = ChildMessage::Kind::repeat;
            message.outcome = finding.outcome;
            message.text = finding.text;
            message.times = finding.times;
            writeChildMessage(message);
        }
}

void CheckReport::takeFromChild(Outcome outcome, const std::string& text, const std::string& cause, int times,
                                Rule rule) {
    for (Finding& finding : findings_)
        if (finding.outcome == outcome && finding.text == text) {
            // Nonzero times is the child's total and replaces the count; zero means a plain
            // finding, which adds one.
            finding.times = times ? times : finding.times + 1;
            return;
        }
    if (!times) add(outcome, text, cause, rule);
}

Outcome CheckReport::outcome() const {
    // An empty report passes. The comparison below relies on Outcome being declared from best to
    // worst.
    Outcome worst = Outcome::pass;
    for (const Finding& finding : findings_)
        if (finding.outcome > worst) worst = finding.outcome;
    return worst;
}

std::vector<const Finding*> CheckReport::telling() const {
    // The pointers lead into findings_, so adding a finding afterwards can invalidate them.
    std::vector<const Finding*> shown;
    const Outcome worst = outcome();
    for (const Finding& finding : findings_)
        if (finding.outcome == worst) shown.push_back(&finding);
    return shown;
}

int CheckReport::failureCount() const {
    int count = 0;
    // Counts distinct failures, however often each was seen.
    for (const Finding& finding : findings_) count += finding.outcome == Outcome::failure;
    return count;
}

