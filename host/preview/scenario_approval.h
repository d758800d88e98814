// `run --approve`: a scenario whose expectations are rewritten to what the
// panel showed. Only the lines of the expectations that failed change, each
// to the line the language's writer forms for what was there (so it reads
// back as that expectation); every other byte of the file (comments, blanks,
// indentation, line endings, a byte-order mark) stays as it was.
//
// Plain C++ on the language and the text functions: the native unit tests
// build it.
#pragma once

#include <string>
#include <vector>

#include "scenario_language.h"

// An `expect` that did not hold, and the one that holds for what the panel showed.
struct ExpectationApproval {
    ScenarioStep step;       // as read from the file (its line and source)
    Expectation shown;       // same gauge and element for an element's expectation
    std::string newLine;     // filled by approvedScenario: the line written
};

// The file's bytes with each approval's line replaced. False, with the reason
// in *error, when a shown expectation has no line that reads back as it, or
// the file no longer holds the step's line where it was read.
bool approvedScenario(const std::string& bytes, std::vector<ExpectationApproval>* approvals, std::string* result,
                      std::string* error);
