/*
 * Turns check results into one XML string held in memory, with nothing written to disk. Control
 * runs from junitDocument down: each suite is counted and its cases are written one by one, while
 * its counts are added to the totals for the root element. Text from the suites and cases passes
 * through xmlText, inside attributes by way of attribute(), so escaping is done in one place and
 * callers pass raw text.
 */
#include "junit_report.h"

#include <cstdint>
#include <cstdio>

#include "common/text_lines.h"

namespace {

// The ranges of XML 1.0: of the control characters below 0x20 just tab, line feed and carriage
// return are held, and the surrogates 0xD800 to 0xDFFF, 0xFFFE and 0xFFFF are refused.
bool xmlHolds(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

// Text as XML character data, or (inAttribute) as an attribute value, where
// line breaks and tabs are kept as references because readers fold them to
// blanks; a carriage return is one everywhere, as readers drop it otherwise.
std::string xmlText(const std::string& text, bool inAttribute) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t c = 0;
        const size_t length = utf8CharacterAt(text, at, &c);
        // A length of 0 means no character could be read here, so one byte is skipped and the loop
        // still moves on. A readable but forbidden character such as 0x1 is skipped whole and
        // gives one replacement.
        if (!length || !xmlHolds(c)) {
            out += "\xEF\xBF\xBD";
            at += length ? length : 1;
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            // Escaped in text as well, so that "]]>", which XML forbids in character data, cannot
            // appear.
            case '>': out += "&gt;"; break;
            case '"': out += inAttribute ? "&quot;" : "\""; break;
            case '\n': out += inAttribute ? "&#10;" : "\n"; break;
            case '\r': out += "&#13;"; break;
            case '\t': out += inAttribute ? "&#9;" : "\t"; break;
            default: out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlText(value, true) + "\"";
}

std::string attribute(const char* name, int value) { return attribute(name, std::to_string(value)); }

// Three decimals, with a negative time written as zero: 1.23456 gives 1.235 and -0.2 gives 0.000.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value < 0 ? 0.0 : value);
    return text;
}

struct Counts {
    int tests = 0, failures = 0, skipped = 0;
    double seconds = 0;
    void add(const Counts& more) {
        tests += more.tests, failures += more.failures, skipped += more.skipped;
        seconds += more.seconds;
    }
};

Counts countsOf(const JUnitSuite& suite) {
    Counts counts;
    counts.tests = static_cast<int>(suite.cases.size());
    for (const JUnitCase& test : suite.cases) {
        // The comparison adds 1 or 0; a passed case is counted in tests alone.
        counts.failures += test.result == JUnitCase::Result::failed;
        counts.skipped += test.result == JUnitCase::Result::skipped;
    }
    counts.seconds = suite.seconds;
    return counts;
}

// Errors is a fixed 0 because a case can only be passed, failed or skipped.
std::string countAttributes(const Counts& counts) {
    return attribute("tests", counts.tests) + attribute("failures", counts.failures) + attribute("errors", 0) +
           attribute("skipped", counts.skipped) + attribute("time", seconds(counts.seconds));
}

std::string caseElement(const JUnitCase& test, const std::string& suite) {
    std::string xml = "    <testcase" + attribute("name", test.name) + attribute("classname", suite) +
                      attribute("time", seconds(test.seconds));
    // Child elements are gathered first, since a case without any closes itself as "/>".
    std::string inside;
    if (test.result == JUnitCase::Result::failed)
        inside += "      <failure" + attribute("message", test.message) + attribute("type", test.failureType) + ">" +
                  xmlText(test.details, false) + "</failure>\n";
    if (test.result == JUnitCase::Result::skipped)
        inside += "      <skipped" + attribute("message", test.message) + "/>\n";
    if (!test.output.empty()) inside += "      <system-out>" + xmlText(test.output, false) + "</system-out>\n";
    return xml + (inside.empty() ? "/>\n" : ">\n" + inside + "    </testcase>\n");
}

}  // namespace

std::string junitDocument(const std::vector<JUnitSuite>& suites) {
    Counts all;
    // The body is built before the root tag, whose totals are known only after the last suite.
    std::string body;
    for (const JUnitSuite& suite : suites) {
        const Counts counts = countsOf(suite);
        all.add(counts);
        body += "  <testsuite" + attribute("name", suite.name) + countAttributes(counts) +
                attribute("timestamp", suite.timestamp);
        if (suite.cases.empty()) {
            body += "/>\n";
            continue;
        }
        body += ">\n";
        for (const JUnitCase& test : suite.cases) body += caseElement(test, suite.name);
        body += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + attribute("name", "panelhost check") +
           countAttributes(all) + ">\n" + body + "</testsuites>\n";
}
