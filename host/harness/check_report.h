// What one check found: findings in words, each a pass, a warning or a
// failure. The check's outcome is its worst finding.
//
// In a check child every finding is also written at once to the parent
// (check_child_protocol.h), so what was found before a crash still arrives.
#pragma once

#include <string>
#include <vector>

enum class Outcome { pass, warning, failure };

const char* outcomeWord(Outcome outcome);  // "pass", "warning", "failure": the line protocol's words

struct Finding {
    Outcome outcome;
    std::string text;
    int times = 1;  // the same finding, seen again
    // The fault behind it, in words that do not change with the values given
    // ("onInitialise of gauge Tavrin hangs"), when the fault is one that other
    // checks meet too; "" for a finding that is the check's alone.
    std::string cause;
};

class CheckReport {
public:
    // In a check child each new finding also goes to the parent at once.
    explicit CheckReport(bool inChild = false) : inChild_(inChild) {}

    void pass(const std::string& text) { add(Outcome::pass, text); }
    void warn(const std::string& text) { add(Outcome::warning, text); }
    void fail(const std::string& text) { add(Outcome::failure, text); }
    void add(Outcome outcome, const std::string& text, const std::string& cause = "");
    // A failure that comes from a fault other checks may meet as well.
    void failFrom(const std::string& cause, const std::string& text) { add(Outcome::failure, text, cause); }

    // Ends a child's report: how often each repeated finding was seen.
    void finish();
    // A finding (or its count) as a child reported it.
    void takeFromChild(Outcome outcome, const std::string& text, const std::string& cause, int times);

    Outcome outcome() const;
    const std::vector<Finding>& findings() const { return findings_; }
    // The findings that make the outcome, most telling first: what a one-line summary shows.
    std::vector<const Finding*> telling() const;
    int failureCount() const;

private:
    bool inChild_;
    std::vector<Finding> findings_;
};
