// Words broken into lines that each fit a width, as the live window's status
// line shows them: a click's outcome or a gauge's failure can be far wider
// than the window, and a line cut at the window's edge hides its end.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How wide a piece of text is drawn, in pixels.
using TextMeasure = std::function<int(const std::string&)>;

// `text` in lines no wider than `width`, broken at blanks; a word wider than
// the whole width is broken between characters (never inside one of UTF-8).
// The lines joined with single blanks give the words back. One empty line for
// an empty text; each line at least one character, however narrow the width.
std::vector<std::string> linesWithin(const std::string& text, int width, const TextMeasure& measure);
