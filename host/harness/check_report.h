// What one check found: findings in words, each a pass, a warning or a
// failure. The check's outcome is its worst finding.
//
// In a check child every finding is also written at once to the parent, one
// line each ("failure TEXT", then a tab and its cause when it has one), so
// what was found before a crash still arrives.
#pragma once

#include <cstdio>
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
    // Streams each new finding to `child` (a check child's stdout), or keeps them only.
    explicit CheckReport(std::FILE* child = nullptr) : child_(child) {}

    void pass(const std::string& text) { add(Outcome::pass, text); }
    void warn(const std::string& text) { add(Outcome::warning, text); }
    void fail(const std::string& text) { add(Outcome::failure, text); }
    void add(Outcome outcome, const std::string& text, const std::string& cause = "");
    // A failure that comes from a fault other checks may meet as well.
    void failFrom(const std::string& cause, const std::string& text) { add(Outcome::failure, text, cause); }

    // Ends a child's report: how often each repeated finding was seen.
    void finish();

    Outcome outcome() const;
    const std::vector<Finding>& findings() const { return findings_; }
    // The findings that make the outcome, most telling first: what a one-line summary shows.
    std::vector<const Finding*> telling() const;
    int failureCount() const;

private:
    friend bool readFindingLine(const std::string& line, CheckReport* report);
    std::FILE* child_;
    std::vector<Finding> findings_;
};

// Reads one protocol line back into a report ("failure TEXT", or "repeat N
// failure TEXT" from finish()); false for a line that is not one.
bool readFindingLine(const std::string& line, CheckReport* report);
