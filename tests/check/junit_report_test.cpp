// The JUnit writer with text a module can put into a finding: markup, line
// breaks, bytes that are not UTF-8 and characters XML cannot hold. What it
// writes must stay one well-formed document; check_many_modules_test.py reads
// the files of real runs with a JUnit reader.
#include <gtest/gtest.h>

#include <string>

#include "check/junit_report.h"

namespace {

// Puts one text into both the message and the details, so that a single document shows how the
// writer escapes it in an attribute and in element text. The failure type is fixed because the
// test searches for the whole failure element.
std::string documentWithMessage(const std::string& message) {
    JUnitCase failing;
    failing.name = "values.text-callbacks";
    failing.result = JUnitCase::Result::failed;
    failing.failureType = "failure";
    failing.message = message;
    failing.details = message;
    JUnitSuite suite;
    suite.name = "gauges/Fixture.gau";
    suite.cases.push_back(failing);
    return junitDocument({suite});
}

struct TextCase {
    const char* what;
    std::string given;
    // A literal line break or tab in an attribute reaches an XML reader as a space, so both must
    // be character references here. Double quotes are escaped too, as they delimit the value.
    std::string inAttribute;  // how the message attribute holds it
    // Line breaks, tabs and quotes may stand as they are in element text, but a bare CR would be
    // read as a line feed, so it still becomes a character reference.
    std::string inElement;    // how the failure's text holds it
};

// An invalid byte becomes its own U+FFFD (EF BF BD): the surrogate ED A0 80 gives three, the cut
// E2 82 two. The control text passes its length, 7, because it holds a NUL. Literals are split
// where a hex escape would swallow the letter after it.
const TextCase textCases[] = {
    {"markup", "<b> & \"c\" 'd' ]]>", "&lt;b&gt; &amp; &quot;c&quot; 'd' ]]&gt;", "&lt;b&gt; &amp; \"c\" 'd' ]]&gt;"},
    {"line breaks and tabs", "a\nb\tc\r", "a&#10;b&#9;c&#13;", "a\nb\tc&#13;"},
    {"letters beyond ASCII", "\xC3\xBC \xE6\x97\xA5 \xF0\x9F\x99\x82", "\xC3\xBC \xE6\x97\xA5 \xF0\x9F\x99\x82",
     "\xC3\xBC \xE6\x97\xA5 \xF0\x9F\x99\x82"},
    {"control characters", std::string("a\x01" "b\x1F" "c\0d", 7), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d",
     "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d"},
    {"a stray byte", "a\xFF" "b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
    {"an overlong slash", "a\xC0\xAF" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
    {"a surrogate", "a\xED\xA0\x80" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b",
     "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
    {"a sequence cut short", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"a character XML leaves out", "a\xEF\xBF\xBE" "b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
};

TEST(JUnitReport, KeepsAnyTextOfAFindingReadable) {
    for (const TextCase& text : textCases) {
        const std::string document = documentWithMessage(text.given);
        EXPECT_NE(document.find("<failure message=\"" + text.inAttribute + "\" type=\"failure\">" + text.inElement +
                                "</failure>"),
                  std::string::npos)
            << text.what << ":\n" << document;
    }
}

TEST(JUnitReport, CountsEachSuiteAndTheWhole) {
    // The passed case keeps its default result, which must count as neither failed nor skipped.
    JUnitCase passed, failed, skipped;
    passed.name = "file.format";
    failed.name = "records.linkage";
    failed.result = JUnitCase::Result::failed;
    skipped.name = "lifecycle.reopen";
    skipped.result = JUnitCase::Result::skipped;
    skipped.message = "not run";
    JUnitSuite first, second;
    first.name = "A.gau";
    first.seconds = 1.5;
    first.cases = {passed, failed, skipped};
    second.name = "B.gau";
    second.seconds = 0.25;
    second.cases = {passed, skipped};
    const std::string document = junitDocument({first, second});
    // The totals are sums over both suites: 3 + 2 cases, 1 + 1 skipped, 1.5 + 0.25 seconds.
    EXPECT_NE(document.find("<testsuites name=\"panelhost check\" tests=\"5\" failures=\"1\" errors=\"0\" "
                            "skipped=\"2\" time=\"1.750\">"),
              std::string::npos)
        << document;
    // The pattern stops before the closing bracket, so the element may carry further attributes.
    EXPECT_NE(document.find("<testsuite name=\"A.gau\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" "
                            "time=\"1.500\""),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<testsuite name=\"B.gau\" tests=\"2\" failures=\"0\" errors=\"0\" skipped=\"1\" "
                            "time=\"0.250\""),
              std::string::npos)
        << document;
}

}  // namespace
