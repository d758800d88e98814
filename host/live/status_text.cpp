/*
 * Breaks text into lines in two steps: it is first cut into words at blanks, then the words are
 * packed greedily, each joining the current line if the joined text still measures within the
 * width. Whole candidates are measured rather than widths summed, so the result follows whatever
 * the caller's measure says. A word too wide for a line of its own is cut at character boundaries
 * found by characterEnd.
 */
#include "status_text.h"

namespace {

// Where the UTF-8 character that starts at `at` ends.
size_t characterEnd(const std::string& text, size_t at) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character: for C3 A9 at 0 the result is 2.
    size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
}

}  // namespace

std::vector<std::string> linesWithin(const std::string& text, int width, const TextMeasure& measure) {
    // Runs of blanks, and blanks at either end, vanish here; other white space stays inside its
    // word.
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : words) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (measure(longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        // A word too wide for any line goes in pieces, each as much as fits.
        for (size_t at = 0; at < word.size();) {
            // The first character is taken unmeasured, so the loop advances even at width 0.
            size_t end = characterEnd(word, at);
            while (end < word.size() && measure(word.substr(at, characterEnd(word, end) - at)) <= width)
                end = characterEnd(word, end);
            line = word.substr(at, end - at);
            at = end;
            // The last piece stays in `line` for the next word to join. At width 5, one pixel a
            // character, "ab cdefghi j" gives "ab", "cdefg", "hi j".
            if (at < word.size()) {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}
