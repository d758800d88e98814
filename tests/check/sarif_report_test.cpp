// The SARIF writer with text a module can put into a finding (quotes,
// backslashes, control characters, bytes that are not UTF-8), and module
// paths as a command line gives them. check_sarif_test.py validates the logs
// of real runs with Microsoft's SARIF Multitool.
#include <gtest/gtest.h>

#include <string>

#include "check/sarif_report.h"

namespace {

// Builds a log with one rule and one result that share an id. The text under test goes only into
// the result's message, so a match in the log cannot come from the rule.
std::string logWithMessage(const std::string& message) {
    SarifLog log;
    log.toolVersion = "1.0";
    log.rules.push_back({"values.text-callbacks", "hostile values", "write at most maximumTextLength characters"});
    SarifResult result;
    result.ruleId = "values.text-callbacks";
    result.message = message;
    result.mend = "write at most maximumTextLength characters";
    result.modulePath = "dist/Fixture.gau";
    log.results.push_back(result);
    return sarifDocument(log);
}

struct TextCase {
    const char* what;
    std::string given;
    // Held without the surrounding quotes; the test adds them, so a message string that ends early
    // or runs on does not match.
    std::string inLog;  // the message's JSON string
};

class SarifText : public testing::TestWithParam<TextCase> {};

TEST_P(SarifText, IsOneJsonString) {
    const TextCase& text = GetParam();
    const std::string log = logWithMessage(text.given);
    EXPECT_NE(log.find("\"message\": {\"text\": \"" + text.inLog + "\"}"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SarifText,
    testing::Values(TextCase{"plain", "onKill left 1 sound buffer(s)", "onKill left 1 sound buffer(s)"},
                    TextCase{"quotes and backslashes", "shows \"C:\\x\"", "shows \\\"C:\\\\x\\\""},
                    TextCase{"line breaks and tabs", "a\nb\tc\rd", "a\\nb\\tc\\u000Dd"},
                    TextCase{"control characters", std::string("a\x01z\x7F", 4), "a\\u0001z\\u007F"},
                    TextCase{"letters beyond ASCII", "\xC3\x9C\xE2\x86\x92", "\xC3\x9C\xE2\x86\x92"},
                    TextCase{"a stray byte", "a\xFFz", "a\\uFFFDz"},
                    TextCase{"a cut sequence at the end", "a\xE2\x86", "a\\uFFFD\\uFFFD"},
                    TextCase{"an encoded surrogate", "\xED\xA0\x80", "\\uFFFD\\uFFFD\\uFFFD"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::to_string(info.index); });

struct UriCase {
    const char* path;
    const char* folder;
    const char* uri;
    bool relative;
};

class SarifUri : public testing::TestWithParam<UriCase> {};

TEST_P(SarifUri, IsRelativeWherePossible) {
    const UriCase& given = GetParam();
    // Starts as the opposite of the expected answer, so the test fails if sarifUri leaves the flag
    // unwritten.
    bool relative = !given.relative;
    EXPECT_EQ(sarifUri(given.path, given.folder, &relative), given.uri) << given.path;
    EXPECT_EQ(relative, given.relative) << given.path;
}

// Folders match without regard to case and only at a whole name: C:\ci\jobs does not lie in
// C:\ci\job. A path that starts with a slash takes the drive of the current folder, so
// /tmp/Gauge.gau with Z:\ci is a file on Z:. Blanks, # and the UTF-8 bytes of letters beyond ASCII
// are percent-encoded, Ü as %C3%9C.
INSTANTIATE_TEST_SUITE_P(
    Paths, SarifUri,
    testing::Values(UriCase{"dist\\Gauge.gau", "C:\\ci\\job", "dist/Gauge.gau", true},
                    UriCase{"./dist/Gauge.gau", "C:\\ci\\job", "dist/Gauge.gau", true},
                    UriCase{"my gauges/Ünï #1.gau", "C:\\ci", "my%20gauges/%C3%9Cn%C3%AF%20%231.gau", true},
                    UriCase{"C:\\CI\\Job\\dist\\Gauge.gau", "c:\\ci\\job", "dist/Gauge.gau", true},
                    UriCase{"C:\\ci\\job\\dist\\Gauge.gau", "C:\\ci\\job\\", "dist/Gauge.gau", true},
                    UriCase{"/ci/job/dist/Gauge.gau", "Z:\\ci\\job", "dist/Gauge.gau", true},
                    UriCase{"C:\\ci\\jobs\\Gauge.gau", "C:\\ci\\job", "file:///C:/ci/jobs/Gauge.gau", false},
                    UriCase{"D:\\Gauges\\A b.gau", "C:\\ci", "file:///D:/Gauges/A%20b.gau", false},
                    UriCase{"/tmp/Gauge.gau", "Z:\\ci", "file:///Z:/tmp/Gauge.gau", false},
                    UriCase{"../Gauge.gau", "C:\\ci", "../Gauge.gau", true}),
    [](const testing::TestParamInfo<UriCase>& info) { return std::to_string(info.index); });

// The result belongs to the second of two rules, so ruleIndex, which counts from 0, must be 1;
// with the first rule, an index left at 0 would pass unnoticed.
TEST(SarifLog, NamesEachRuleAndPointsEachResultAtItsRule) {
    SarifLog log;
    log.toolVersion = "2.3";
    // The blank must become %20 in the base URI, and that URI must end with a slash, or a reader
    // resolving Fixture.gau against it would replace the last folder name.
    log.currentFolder = "C:\\ci job";
    log.rules = {{"file.format", "a DLL", "build with add_gauge_module"}, {"file.exports", "two exports", "export two"}};
    SarifResult result;
    result.ruleId = "file.exports";
    result.error = false;
    result.message = "exports Version";
    result.cause = "a third export";
    result.mend = "export two";
    result.modulePath = "Fixture.gau";
    result.times = 3;
    log.results = {result};
    const std::string text = sarifDocument(log);
    for (const char* piece :
         {"\"version\": \"2.1.0\"", "\"name\": \"panelhost\", \"version\": \"2.3\"",
          "{\"id\": \"file.exports\", \"shortDescription\": {\"text\": \"two exports\"}, \"help\": {\"text\": \"export two\"}}",
          "\"ruleId\": \"file.exports\", \"ruleIndex\": 1, \"level\": \"warning\"",
          "\"artifactLocation\": {\"uri\": \"Fixture.gau\", \"uriBaseId\": \"SRCROOT\"}",
          "\"SRCROOT\": {\"uri\": \"file:///C:/ci%20job/\"}",
          "\"properties\": {\"mend\": \"export two\", \"times\": 3, \"cause\": \"a third export\"}"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\nin:\n" << text;
}

}  // namespace
