#include "check_report.h"

#include "check_child_protocol.h"

const char* outcomeWord(Outcome outcome) {
    switch (outcome) {
        case Outcome::pass: return "pass";
        case Outcome::warning: return "warning";
        case Outcome::failure: return "failure";
    }
    return "failure";
}

// A fault met in every one of ten thousand passes is one finding, counted.
void CheckReport::add(Outcome outcome, const std::string& text, const std::string& cause) {
    for (Finding& finding : findings_)
        if (finding.outcome == outcome && finding.text == text) {
            ++finding.times;
            return;
        }
    // Bounded, so a module that fails in a thousand different ways still ends its report.
    if (findings_.size() >= 200) return;
    findings_.push_back({outcome, text, 1, cause});
    if (inChild_) {
        ChildMessage message;
        message.kind = ChildMessage::Kind::finding;
        message.outcome = outcome;
        message.text = text;
        message.cause = cause;
        writeChildMessage(message);
    }
}

void CheckReport::finish() {
    if (!inChild_) return;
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

void CheckReport::takeFromChild(Outcome outcome, const std::string& text, const std::string& cause, int times) {
    for (Finding& finding : findings_)
        if (finding.outcome == outcome && finding.text == text) {
            finding.times = times ? times : finding.times + 1;
            return;
        }
    if (!times) add(outcome, text, cause);
}

Outcome CheckReport::outcome() const {
    Outcome worst = Outcome::pass;
    for (const Finding& finding : findings_)
        if (finding.outcome > worst) worst = finding.outcome;
    return worst;
}

std::vector<const Finding*> CheckReport::telling() const {
    std::vector<const Finding*> shown;
    const Outcome worst = outcome();
    for (const Finding& finding : findings_)
        if (finding.outcome == worst) shown.push_back(&finding);
    return shown;
}

int CheckReport::failureCount() const {
    int count = 0;
    for (const Finding& finding : findings_) count += finding.outcome == Outcome::failure;
    return count;
}

