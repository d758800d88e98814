// The lines of a text file as panelhost reads panel files and scenarios, and
// how it shows a line in a message. Any of the three line endings (LF, CR LF,
// and a lone CR, as old Mac editors save) ends a line; a UTF-8 byte-order mark
// at the start is passed over; UTF-16 and UTF-32 text is named, not misread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False, with the reason in *error, for text in a form panelhost does not read.
bool splitTextLines(const std::string& bytes, std::vector<std::string>* lines, std::string* error);

// A text as every output shows it (standard output and error, trace.txt, the
// recording's comments, check's lines and the JUnit file, the reports before
// their HTML escaping): whatever a gauge, a file or a name holds, nothing in it
// reaches a terminal as a control and nothing starts a new line. UTF-8 letters
// stay as they are ("Grün"); a NUL is \0; the other C0 controls (but tab), DEL,
// the C1 controls (their UTF-8 bytes, \xC2\x9B) and every byte outside
// well-formed UTF-8 are \xNN; a byte-order mark, the line and paragraph
// separators and the bidirectional overrides, which show as nothing or move the
// text around them, are \uNNNN. A backslash stays one backslash: paths hold
// them, and so showing a text twice shows it as once.
std::string visibleText(const std::string& text);

// The length of the well-formed UTF-8 character at `at` (1 to 4) and its code
// point, or 0 where none starts: a stray byte, an overlong form, a surrogate,
// a code point past U+10FFFF.
size_t utf8CharacterAt(const std::string& text, size_t at, uint32_t* code);
