// The lines of the protocol a check child speaks to its parent
// (check_child_protocol.h): what each message is, its line, and the reading
// of a line back. Plain C++, so the format is the same wherever it is read;
// the child's writing to its standard output stays in check_child_protocol.cpp.
#pragma once

#include <string>

#include "check_report.h"

struct ChildMessage {
    enum class Kind { finding, repeat, hung, slow, skipped, done };
    Kind kind = Kind::done;
    Outcome outcome = Outcome::pass;  // finding, repeat
    std::string text;                 // finding, repeat; slow: why
    std::string cause;                // finding
    Rule rule = Rule::none;           // finding
    int times = 0;                    // repeat
    std::string routine;              // hung, slow, skipped
};

// The line of each message, from "\n" (so a line the module left unended
// cannot swallow it) to "\n", in a buffer of its own that the next call of
// the same function overwrites. The finding and routine lines use no heap:
// the guard's reports of a crash or hang come through them.
const char* childFindingLine(Outcome outcome, const char* text, const char* cause, Rule rule = Rule::none);
const char* childRoutineLine(const char* word, const char* routine);  // "hung ROUTINE", "skipped ROUTINE"
const char* childMessageLine(const ChildMessage& message);

// Writes one message to the child's standard output, at once (check_child_protocol.cpp).
void writeChildMessage(const ChildMessage& message);
// Reads one line back; false for a line that is none of the protocol's.
bool readChildMessage(const std::string& line, ChildMessage* message);
