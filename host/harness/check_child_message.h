// The lines of the protocol a check child speaks to its parent
// (check_child_protocol.h): what each message is, its line, and the reading
// of a line back. Plain C++, so the format is the same wherever it is read;
// the child's writing to its channel stays in check_child_protocol.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "check_report.h"

struct ChildMessage {
    enum class Kind { finding, repeat, hung, slow, skipped, ended, environment, done };
    Kind kind = Kind::done;
    Outcome outcome = Outcome::pass;  // finding, repeat
    std::string text;                 // finding, repeat; slow: why; environment: what the machine lacks
    std::string cause;                // finding
    Rule rule = Rule::none;           // finding
    int times = 0;                    // repeat
    RoutineKey routine;               // hung, slow, skipped, ended
};

// The line of each message, from "\n" (so a line the module left unended
// cannot swallow it) to "\n", in a buffer of its own that the next call of
// the same function overwrites. The finding and routine lines use no heap:
// the guard's reports of a crash or hang come through them.
const char* childFindingLine(Outcome outcome, const char* text, const char* cause, Rule rule = Rule::none);
// "hung ROUTINE", "skipped ROUTINE", "ended ROUTINE", the routine by its fields (routineCode).
const char* childRoutineLine(const char* word, const RoutineCall& routine);
const char* childMessageLine(const ChildMessage& message);

// Writes one message to the parent's channel, at once (check_child_protocol.cpp).
void writeChildMessage(const ChildMessage& message);
// Reads one line back; false for a line that is none of the protocol's.
bool readChildMessage(const std::string& line, ChildMessage* message);

// The check's own channel, which the module's standard output and standard
// error never reach. Before the module is loaded, the parent greets the child
// on its standard input with the channel's handle in the child and a token of
// its own choosing for this one run,
//   panelhost-check-channel HANDLE TOKEN
// and the child starts every message on the channel with the token:
//   \nTOKEN MESSAGE\n
// A line without it was written by something else in the child's process.
constexpr size_t channelTokenLength = 32;  // lowercase hexadecimal digits
std::string channelGreeting(uint32_t handle, const std::string& token);
// False for a line that is not a greeting; `token` has room for channelTokenLength + 1.
bool readChannelGreeting(const char* line, uint32_t* handle, char* token);
// A message's line (childMessageLine) as the channel carries it, into `text`
// without the heap; returns `text`.
const char* channelLine(const char* token, const char* messageLine, char* text, size_t room);
// One line of the channel read back: false for a line without the run's
// token, or with it but none of the protocol's.
bool readChannelMessage(const std::string& line, const std::string& token, ChildMessage* message);
