/*
 * Gathers every child message line in memory, for a test to take and clear.
 */
#include "child_output.h"

#include "harness/check_child_message.h"

namespace {
std::string written;
}

void writeChildMessage(const ChildMessage& message) { written += childMessageLine(message); }

std::string takeChildOutput() {
    std::string output;
    output.swap(written);
    return output;
}
