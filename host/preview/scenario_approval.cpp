/*
 * Rewrites chosen lines of a scenario held in memory, in two passes. The first forms each
 * approval's new line and checks that the old one still stands at its line number; any failure
 * returns before the result is assigned. The second splices the new lines into a copy, using
 * offsets measured once in the untouched bytes.
 */
#include "scenario_approval.h"

#include <map>

#include "common/text_fields.h"
#include "common/text_lines.h"

namespace {

// Where each line's text lies in the bytes, counted as splitTextLines counts
// lines: after a UTF-8 byte-order mark, ended by LF, CR LF or a lone CR.
struct LineSpan {
    size_t start = 0, length = 0;
};

std::vector<LineSpan> lineSpans(const std::string& bytes) {
    std::vector<LineSpan> spans;
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            spans.push_back({at, bytes.size() - at});
            break;
        }
        spans.push_back({at, end - at});
        // CR LF is stepped over as one ending: "a\r\nb" gives {0, 1} and {3, 1}. Taking it as two
        // would add an empty line and shift every later line number.
        at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return spans;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool approvedScenario(const std::string& bytes, std::vector<ExpectationApproval>* approvals, std::string* result,
                      std::string* error) {
    const std::vector<LineSpan> spans = lineSpans(bytes);
    std::map<size_t, const ExpectationApproval*> byStart;  // replaced from the last, so earlier offsets hold
    for (ExpectationApproval& approval : *approvals) {
        const int line = approval.step.line;
        ScenarioStep approved = approval.step;
        approved.expectation = approval.shown;
        if (!writeStepLine(approved, &approval.newLine)) {
            *error = "line " + std::to_string(line) + ": what the panel showed, " + stepWords(approved) +
                     ", has no line that reads back as it";
            return false;
        }
        // The range is tested first, since line - 1 indexes the spans.
        if (line < 1 || static_cast<size_t>(line) > spans.size() ||
            trim(bytes.substr(spans[line - 1].start, spans[line - 1].length)) != approval.step.source) {
            *error = "line " + std::to_string(line) + " is no longer `" + visibleText(approval.step.source) +
                     "`: the file changed during the run";
            return false;
        }
        // Two approvals of one line share a key, so the later one is kept.
        byStart[spans[line - 1].start] = &approval;
    }
    *result = bytes;
    for (auto entry = byStart.rbegin(); entry != byStart.rend(); ++entry) {
        const ExpectationApproval& approval = *entry->second;
        const LineSpan& span = spans[approval.step.line - 1];
        // The blanks around the step stay where they were.
        size_t first = span.start, end = span.start + span.length;
        while (first < end && isBlank(bytes[first])) ++first;
        while (end > first && isBlank(bytes[end - 1])) --end;
        // These offsets fit the result too, as only text after this line has changed length so
        // far.
        result->replace(first, end - first, approval.newLine);
    }
    return true;
}
