// The known word a mistyped one was most likely meant to be, for "did you
// mean ...?" after a command, an option, a check or a step nobody knows.
#pragma once

#include <string>
#include <vector>

// The edits (a letter put in, left out, changed, or two side by side swapped)
// that turn one word into the other, letters compared without case.
int wordDistance(const std::string& a, const std::string& b);

// The nearest of `known` to `word`, or "" when none is near enough to be what
// was meant: at most two edits, and fewer than half the word's letters. Of two
// as near, the first.
std::string nearestWord(const std::string& word, const std::vector<std::string>& known);

// "; did you mean `NEAR`?" for the nearest word, or "" when none is near.
std::string didYouMean(const std::string& word, const std::vector<std::string>& known);
