// Where each finding is listed when checks see faults of rules that other
// checks own: scenarios of checks run in order, and each check's list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/finding_routes.h"

namespace {

// A finding's rule decides which check owns it: Rule::convention belongs to calls.convention and
// Rule::fpuState to fpu.state-handed-back. The two checks with Rule::none own nothing, so no
// finding can be moved to them. The expected notes repeat these names letter for letter, so a
// renamed check needs its listedUnder calls changed too.
const CheckDefinition callbacks{"values.text-callbacks", "", true, nullptr, "", Rule::none};
const CheckDefinition lifecycle{"lifecycle.reopen", "", true, nullptr, "", Rule::none};
const CheckDefinition convention{"calls.convention", "", true, nullptr, "", Rule::convention};
const CheckDefinition fpu{"fpu.state-handed-back", "", true, nullptr, "", Rule::fpuState};

// One finding as a step's check reports it, its fields in the order CheckReport::add takes them.
// The cause says what went wrong whatever words the check used; left empty, the text stands in for
// it when faults are compared.
struct Found {
    Outcome outcome;
    std::string text, cause;
    // A row that stops after the cause, such as {Outcome::warning, "EBX may change", ebx}, gets
    // Rule::none, so it is a finding that stays with the check that made it.
    Rule rule = Rule::none;
};
// Shortens the failing rows. With the text alone, both cause and rule are empty, which is how a
// check's plain finding of its own is written.
Found failure(const std::string& text, const std::string& cause = "", Rule rule = Rule::none) {
    return {Outcome::failure, text, cause, rule};
}

// One check's run: found goes into route, and the report that comes back must equal listed in
// full, order included. An empty listed therefore demands an empty report, not merely one without
// failures.
struct Step {
    const CheckDefinition* check;
    std::vector<Found> found;
    std::vector<std::string> listed;  // "failure: TEXT", as the check's line lists them
};

// The chosen checks are made known before the first step, because a fault may wait only for an
// owner that will run. The order of the steps then decides whether that owner is still to come or
// has already had its say.
struct Scenario {
    const char* what;
    std::vector<const CheckDefinition*> chosen;
    std::vector<Step> steps;  // in the order the checks run
};

// The one line left to a check whose findings all went elsewhere. Several owners are joined with a
// comma and a space, each named once however many faults it took.
std::string listedUnder(const std::string& checks) {
    return "pass: its own rules kept; what it saw of other checks' rules is listed under " + checks;
}

// Shared by findings of different wording, so that "onDraw changed EBX" and "EBX changed" count as
// one fault. Scenarios that need a second fault give another cause, such as the one for ESI.
const std::string ebx = "onDraw of gauge Tavrin changes EBX";

}  // namespace

// Runs each scenario through route, step by step. In the first, callbacks reports "EBX changed"
// under Rule::convention while calls.convention is still to run: callbacks gets only the pass
// note, and the owner's own empty report comes back holding the failure.
TEST(FindingRoutes, ListsEachFindingUnderTheCheckItBelongsTo) {
    // The rows turn on three questions: is the finding a failure with another check's rule, is
    // that owner chosen, and has it already run? An owner that ran takes the fault off a later
    // check only if it listed a failure of the same cause, or of the same words where there is no
    // cause; otherwise the fault stays where it was seen, so it is never lost.
    const Scenario scenarios[] = {
        {"a convention fault seen before its owner runs is listed under the owner",
         {&callbacks, &convention},
         {{&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {listedUnder("calls.convention")}},
          {&convention, {}, {"failure: EBX changed"}}}},
        {"with its owner not chosen, it stays where it was seen",
         {&callbacks},
         {{&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {"failure: EBX changed"}}}},
        {"the owner ran before and met the same cause: dropped here",
         {&convention, &callbacks},
         {{&convention, {failure("onDraw changed EBX", ebx)}, {"failure: onDraw changed EBX"}},
          {&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {listedUnder("calls.convention")}}}},
        {"the owner ran before and did not meet it: kept here",
         {&convention, &callbacks},
         {{&convention, {{Outcome::pass, "every routine keeps the convention", ""}}, {"pass: every routine keeps the convention"}},
          {&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {"failure: EBX changed"}}}},
        {"only failures move: a warning stays",
         {&callbacks, &convention},
         {{&callbacks, {{Outcome::warning, "EBX may change", ebx, Rule::convention}}, {"warning: EBX may change"}},
          {&convention, {}, {}}}},
        {"the owner's own finding stays with it",
         {&convention, &callbacks},
         {{&convention, {failure("EBX changed", ebx, Rule::convention)}, {"failure: EBX changed"}}, {&callbacks, {}, {}}}},
        {"a fault of no rule is never moved",
         {&callbacks, &convention},
         {{&callbacks, {failure("onDraw crashed", "onDraw of gauge Tavrin crashes")}, {"failure: onDraw crashed"}},
          {&convention, {failure("onDraw crashed in it", "onDraw of gauge Tavrin crashes")},
           {"failure: onDraw crashed in it"}}}},
        {"a carried fault its owner then meets itself is listed once",
         {&callbacks, &convention},
         {{&callbacks, {failure("EBX changed after a callback", ebx, Rule::convention)}, {listedUnder("calls.convention")}},
          {&convention, {failure("EBX changed", ebx, Rule::convention)}, {"failure: EBX changed"}}}},
        {"with no cause a fault is known by its words",
         {&callbacks, &convention},
         {{&callbacks, {failure("EBX changed", "", Rule::convention)}, {listedUnder("calls.convention")}},
          {&convention, {failure("EBX changed", "", Rule::convention)}, {"failure: EBX changed"}}}},
        {"met before by its words, with no cause",
         {&convention, &callbacks},
         {{&convention, {failure("EBX changed")}, {"failure: EBX changed"}},
          {&callbacks, {failure("EBX changed", "", Rule::convention)}, {listedUnder("calls.convention")}}}},
        {"a carried fault beside the owner's own, of another cause: both, its own first",
         {&callbacks, &convention},
         {{&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {listedUnder("calls.convention")}},
          {&convention, {failure("ESI changed", "onDraw of gauge Tavrin changes ESI", Rule::convention)},
           {"failure: ESI changed", "failure: EBX changed"}}}},
        {"the check's own findings beside moved ones: no note",
         {&callbacks, &convention},
         {{&callbacks, {failure("the text is wrong"), failure("EBX changed", ebx, Rule::convention)},
           {"failure: the text is wrong"}},
          {&convention, {}, {"failure: EBX changed"}}}},
        {"faults of two owners name both, each once",
         {&callbacks, &convention, &fpu},
         {{&callbacks,
           {failure("EBX changed", ebx, Rule::convention), failure("ESI changed", "ESI cause", Rule::convention),
            failure("the control word changed", "fpu cause", Rule::fpuState)},
           {listedUnder("calls.convention, fpu.state-handed-back")}},
          {&convention, {}, {"failure: EBX changed", "failure: ESI changed"}},
          {&fpu, {}, {"failure: the control word changed"}}}},
        {"a fault carried to its owner counts as met there for the checks after it",
         {&callbacks, &convention, &lifecycle},
         {{&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {listedUnder("calls.convention")}},
          {&convention, {}, {"failure: EBX changed"}},
          {&lifecycle, {failure("EBX changed on reopen", ebx, Rule::convention)}, {listedUnder("calls.convention")}}}},
        {"a carried fault of no cause is not taken for the owner's own of other words",
         {&callbacks, &convention},
         {{&callbacks, {failure("EBX changed", "", Rule::convention)}, {listedUnder("calls.convention")}},
          {&convention, {failure("ESI changed")}, {"failure: ESI changed", "failure: EBX changed"}}}},
        {"an owner's failure of no cause meets only a fault of its words",
         {&convention, &callbacks},
         {{&convention, {failure("ESI changed")}, {"failure: ESI changed"}},
          {&callbacks, {failure("EBX changed", "", Rule::convention)}, {"failure: EBX changed"}}}},
        {"an owner that only warned of a cause did not meet it",
         {&convention, &callbacks},
         {{&convention, {{Outcome::warning, "EBX may change", ebx}}, {"warning: EBX may change"}},
          {&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {"failure: EBX changed"}}}},
        {"a cause met in one check of a group is not another check's",
         {&convention, &callbacks},
         {{&convention, {failure("ESI changed", "onDraw of gauge Tavrin changes ESI")}, {"failure: ESI changed"}},
          {&callbacks, {failure("EBX changed", ebx, Rule::convention)}, {"failure: EBX changed"}}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        // One object serves all steps of a scenario, since it carries faults forward and remembers
        // what owners met. A fresh one for each scenario keeps those memories from leaking into
        // the next row.
        FindingRoutes routes(scenario.chosen);
        for (const Step& step : scenario.steps) {
            CheckReport found;
            for (const Found& f : step.found) found.add(f.outcome, f.text, f.cause, f.rule);
            // Called even when the step found nothing, because that is when a carried fault shows
            // up alone in its owner's list.
            const CheckReport routed = routes.route(*step.check, found);
            std::vector<std::string> listed;
            // The outcome's word goes in front so that a warning and a failure of the same text do
            // not compare equal.
            for (const Finding& finding : routed.findings()) listed.push_back(std::string(outcomeWord(finding.outcome)) + ": " + finding.text);
            // EXPECT lets the later steps run after a mismatch, which shows whether a fault
            // missing here turned up under another check.
            EXPECT_EQ(listed, step.listed) << "under " << step.check->name;
        }
    }
}

// A finding moved to its owner keeps what it said: its cause (so the causes summary finds it) and its rule.
TEST(FindingRoutes, CarriesAFindingWhole) {
    const std::vector<const CheckDefinition*> chosen = {&callbacks, &convention};
    FindingRoutes routes(chosen);
    CheckReport found;
    // Added twice on purpose: equal findings fold into one with a count, and that count has to
    // survive the move.
    found.add(Outcome::failure, "EBX changed", ebx + " at 0x0012F3A0", Rule::convention);
    found.add(Outcome::failure, "EBX changed", ebx + " at 0x0012F3A0", Rule::convention);
    // The returned report is dropped, as only what is carried on to the owner matters here.
    routes.route(callbacks, found);
    // The owner brings an empty report, so whatever is listed can only be the carried finding.
    const CheckReport listed = routes.route(convention, CheckReport());
    // ASSERT, since the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(listed.findings().size(), 1u);
    const Finding& moved = listed.findings()[0];
    // The address is masked, so the same fault met at two addresses has one cause.
    EXPECT_EQ(moved.cause, ebx + " at 0x...");
    EXPECT_EQ(moved.rule, Rule::convention);
    EXPECT_EQ(moved.times, 2);
    EXPECT_EQ(listed.outcome(), Outcome::failure);
}
