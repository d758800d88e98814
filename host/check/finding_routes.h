// Each finding under the check it belongs to. A finding about a rule that
// another chosen check owns (CheckDefinition::owns) is carried to that check
// when it runs later, dropped where that check ran before and met the same
// cause, and kept where it is when the owner is not chosen or did not meet
// it: a check fails on its own rules and on the faults that stop it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "check_definition.h"

class FindingRoutes {
public:
    explicit FindingRoutes(const std::vector<const CheckDefinition*>& chosen) : chosen_(chosen) {}

    // What `check` found, as its line lists it; called once a check, in the order they run.
    CheckReport route(const CheckDefinition& check, const CheckReport& found);

private:
    const CheckDefinition* owner(Rule rule) const;
    bool hasRun(const std::string& check) const;
    bool met(const std::string& check, const Finding& finding) const;

    const std::vector<const CheckDefinition*>& chosen_;
    std::vector<std::string> ran_;                              // the checks done so far
    std::vector<std::pair<std::string, std::string>> causes_;  // each check's failures by cause: check, cause
    std::vector<std::pair<std::string, Finding>> carried_;     // to the owning check: check, finding
};
