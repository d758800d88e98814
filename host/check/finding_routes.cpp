/*
 * Sorts one check's findings at a time, using what earlier calls left behind: the checks already
 * run, the causes each reported and the findings waiting for a later check. Each call reads these
 * lists and then adds to them, so the calls must follow the order in which the checks run.
 */
#include "finding_routes.h"

namespace {

// What a failure is known by across checks: its cause, or its words where it has none.
const std::string& knownBy(const Finding& finding) { return finding.cause.empty() ? finding.text : finding.cause; }

}  // namespace

const CheckDefinition* FindingRoutes::owner(Rule rule) const {
    if (rule == Rule::none) return nullptr;
    for (const CheckDefinition* check : chosen_)
        if (check->owns == rule) return check;
    return nullptr;
}

bool FindingRoutes::hasRun(const std::string& check) const {
    for (const std::string& done : ran_)
        if (done == check) return true;
    return false;
}

bool FindingRoutes::met(const std::string& check, const Finding& finding) const {
    for (const auto& [name, cause] : causes_)
        if (name == check && cause == knownBy(finding)) return true;
    return false;
}

CheckReport FindingRoutes::route(const CheckDefinition& check, const CheckReport& found) {
    CheckReport routed;
    std::string elsewhere;
    for (const Finding& finding : found.findings()) {
        const CheckDefinition* own = owner(finding.rule);
        const bool belongsElsewhere = finding.outcome == Outcome::failure && own && own != &check;
        if (belongsElsewhere && (!hasRun(own->name) || met(own->name, finding))) {
            if (!hasRun(own->name)) carried_.push_back({own->name, finding});
            if (elsewhere.find(own->name) == std::string::npos)
                elsewhere += (elsewhere.empty() ? "" : ", ") + std::string(own->name);
            continue;
        }
        routed.keep(finding);
    }
    // What the owner did not meet itself; a cause it met once is enough.
    for (const auto& [name, finding] : carried_) {
        if (name != check.name) continue;
        bool known = false;
        // A carried finding without a cause is never taken as known, so it is kept even beside the
        // same words. As routed grows in this loop, two carried findings with one cause leave a
        // single line.
        for (const Finding& own : routed.findings()) known = known || (!finding.cause.empty() && own.cause == finding.cause);
        if (!known) routed.keep(finding);
    }
    if (routed.findings().empty() && !elsewhere.empty())
        routed.pass("its own rules kept; what it saw of other checks' rules is listed under " + elsewhere);
    ran_.push_back(check.name);
    // Causes are taken from routed, not found: a failure sent to another check does not count as
    // met here, while one carried in does.
    for (const Finding& finding : routed.findings())
        if (finding.outcome == Outcome::failure) causes_.push_back({check.name, knownBy(finding)});
    return routed;
}
