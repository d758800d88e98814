// What panelhost is reading at this moment ("the module Quillet.gau", "the
// scenario file gear.txt"), for the one message a fault in its own code ends
// with: that message can then name the input that led there. Kept without the
// heap, so a crash handler may read it.
#pragma once

#include <string>

class InputInUse {
public:
    explicit InputInUse(const std::string& what);
    ~InputInUse();  // what was read before, again
    InputInUse(const InputInUse&) = delete;
    InputInUse& operator=(const InputInUse&) = delete;

private:
    char outer_[512];
};

// The input being read, or "its command line" outside any.
const char* inputInUse();
// For a handler of an exception that has unwound the reading: the innermost
// input the latest exception left (since the last reading began), else inputInUse().
const char* inputAtFault();
