#include "input_in_use.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

char current[512] = "its command line";
char leftByException[512] = "";

// As much of `text` as fits, always terminated.
void keep(char* into, const char* text) {
    const size_t length = std::min(std::strlen(text), sizeof current - 1);
    std::memmove(into, text, length);
    into[length] = 0;
}

}  // namespace

InputInUse::InputInUse(const std::string& what) {
    leftByException[0] = 0;
    keep(outer_, current);
    keep(current, what.c_str());
}

InputInUse::~InputInUse() {
    if (std::uncaught_exceptions() && !leftByException[0]) keep(leftByException, current);
    keep(current, outer_);
}

const char* inputInUse() { return current; }

const char* inputAtFault() { return leftByException[0] ? leftByException : current; }
