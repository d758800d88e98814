/*
 * Gathers findings, merges repeats, and carries them from a check child to its parent as lines of
 * text. In the child, add writes a finding when it is first seen and finish adds the repeat counts
 * at the end; in the parent, readFindingLine feeds the lines back through add. A repeat line only
 * updates a finding already read, so the order of the lines matters.
 */
#include "check_report.h"

#include <cstring>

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
            // A repeat is counted but not written to the child's stream. The cause is not
            // compared, so the first one stays.
            ++finding.times;
            return;
        }
    // Bounded, so a module that fails in a thousand different ways still ends its report.
    if (findings_.size() >= 200) return;
    findings_.push_back({outcome, text, 1, cause});
    if (child_) {
        std::string line = text, why = cause;
        // A line break would end the protocol line early and a tab would start the cause, so both
        // become blanks in these copies.
        for (std::string* part : {&line, &why})
            for (char& c : *part)
                if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        if (!why.empty()) line += "\t" + why;
        std::fprintf(child_, "%s %s\n", outcomeWord(outcome), line.c_str());
        // Flushed each time, as text still in the buffer is lost when the process is terminated.
        std::fflush(child_);
    }
}

void CheckReport::finish() {
    if (!child_) return;
    for (const Finding& finding : findings_)
        if (finding.times > 1)
            std::fprintf(child_, "repeat %d %s %s\n", finding.times, outcomeWord(finding.outcome),
                         finding.text.c_str());
    std::fflush(child_);
}

Outcome CheckReport::outcome() const {
    // Relies on the enum running from pass to failure; a report with no findings is a pass.
    Outcome worst = Outcome::pass;
    for (const Finding& finding : findings_)
        if (finding.outcome > worst) worst = finding.outcome;
    return worst;
}

// The pointers lead into findings_, so a later add may leave them dangling.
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

bool readFindingLine(const std::string& line, CheckReport* report) {
    int times = 0, consumed = 0;
    // sscanf does not count %n in its result, so consumed shows how far it got: for "repeat 3
    // failure X" it is 9, where "failure" begins.
    if (std::sscanf(line.c_str(), "repeat %d %n", &times, &consumed) == 1 && consumed > 0) {
        // The rest is parsed into a scratch report, so that it does not count as one more sighting
        // in the real one.
        CheckReport once;
        if (!readFindingLine(line.substr(static_cast<size_t>(consumed)), &once)) return false;
        const Finding& repeated = once.findings().front();
        // The count is set, not added, since it already includes the first sighting. With no match
        // nothing changes, and the line still counts as read.
        for (Finding& finding : report->findings_)
            if (finding.outcome == repeated.outcome && finding.text == repeated.text) finding.times = times;
        return true;
    }
    for (Outcome outcome : {Outcome::pass, Outcome::warning, Outcome::failure}) {
        const char* word = outcomeWord(outcome);
        const size_t length = std::strlen(word);
        // The blank after the word is required, so "passed" is not taken for "pass".
        if (line.compare(0, length, word) == 0 && line.size() > length && line[length] == ' ') {
            const std::string rest = line.substr(length + 1);
            const size_t tab = rest.find('\t');
            if (tab == std::string::npos)
                report->add(outcome, rest);
            else
                report->add(outcome, rest.substr(0, tab), rest.substr(tab + 1));
            return true;
        }
    }
    return false;
}
