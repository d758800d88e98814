// The lines of a text file as panelhost reads panel files and scenarios, and
// how it shows a line in a message. Any of the three line endings (LF, CR LF,
// and a lone CR, as old Mac editors save) ends a line; a UTF-8 byte-order mark
// at the start is passed over; UTF-16 and UTF-32 text is named, not misread.
#pragma once

#include <string>
#include <vector>

// False, with the reason in *error, for text in a form panelhost does not read.
bool splitTextLines(const std::string& bytes, std::vector<std::string>* lines, std::string* error);

// A line as a message shows it: a NUL as \0, the other control characters
// (but tab) as \xNN and a byte-order mark as \uFEFF, so what cannot be seen
// is said, and nothing cuts the message short.
std::string visibleText(const std::string& text);
