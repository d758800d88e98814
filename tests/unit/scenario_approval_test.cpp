// run --approve's rewrite of a scenario's bytes: only the lines approved
// change, each to a line that reads back as what the panel showed, whatever
// line endings and byte-order mark the file has; a shown text no line can
// hold, or a file that changed since it was read, is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/scenario_approval.h"

namespace {

// The step of `source` at `line`, as the scenario reader had it.
ScenarioStep stepAt(int line, const std::string& source) {
    ScenarioStep step;
    std::string expected;
    EXPECT_TRUE(readStepLine(source, &step, &expected)) << source << ": " << expected;
    step.line = line;
    return step;
}

ExpectationApproval approvalOf(int line, const std::string& source, const std::string& shownText) {
    ExpectationApproval approval;
    approval.step = stepAt(line, source);
    approval.shown = approval.step.expectation;
    approval.shown.text = shownText;
    return approval;
}

TEST(ScenarioApproval, OnlyTheApprovedLinesChangeWhateverTheLineEndings) {
    const std::string expectation = "expect Tavrin 1 text \"-80\"";
    struct Case {
        const char* what;
        std::string before, after;
        int line;
    } cases[] = {
        {"LF", "gauge Q\n" + expectation + "\n# end\n", "gauge Q\nexpect Tavrin 1 text \" 14\"\n# end\n", 2},
        {"a lone CR", "gauge Q\r\r" + expectation + "\r", "gauge Q\r\rexpect Tavrin 1 text \" 14\"\r", 3},
        {"a byte-order mark and CR LF", "\xEF\xBB\xBFgauge Q\r\n\t" + expectation + " \r\n",
         "\xEF\xBB\xBFgauge Q\r\n\texpect Tavrin 1 text \" 14\" \r\n", 2},
        {"no line end at the end", "gauge Q\n" + expectation, "gauge Q\nexpect Tavrin 1 text \" 14\"", 2},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<ExpectationApproval> approvals{approvalOf(row.line, expectation, " 14")};
        std::string result, error;
        ASSERT_TRUE(approvedScenario(row.before, &approvals, &result, &error)) << error;
        EXPECT_EQ(result, row.after);
        EXPECT_EQ(approvals[0].newLine, "expect Tavrin 1 text \" 14\"");
    }
}

TEST(ScenarioApproval, WhatNoLineCanHoldOrAFileChangedSinceItWasReadIsRefused) {
    const std::string expectation = "expect Tavrin 1 text \"-80\"";
    struct Case {
        const char* what;
        std::string bytes, shownText;
        int line;
        const char* error;
    } cases[] = {
        {"a text with a blank and a double quote", "gauge Q\n" + expectation + "\n", "a \"b", 2,
         "line 2: what the panel showed, expect Tavrin 1 text \"a \"b\", has no line that reads back as it"},
        {"a text with a line break", "gauge Q\n" + expectation + "\n", "a\nb", 2, "has no line that reads back"},
        {"another line there now", "gauge Q\nexpect Tavrin 1 text \"-81\"\n", " 14", 2,
         "line 2 is no longer `expect Tavrin 1 text \"-80\"`: the file changed during the run"},
        {"fewer lines now", "gauge Q\n", " 14", 2, "the file changed during the run"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<ExpectationApproval> approvals{approvalOf(row.line, expectation, row.shownText)};
        std::string result = "untouched", error;
        EXPECT_FALSE(approvedScenario(row.bytes, &approvals, &result, &error));
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        EXPECT_EQ(result, "untouched");
    }
}

}  // namespace
