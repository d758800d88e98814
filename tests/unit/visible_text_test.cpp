// How every output shows a text a gauge, a file or a name gave: what a
// terminal would obey or a reader would not see is written out, the rest is
// left as it is.
#include <gtest/gtest.h>

#include <string>

#include "common/html_text.h"
#include "common/text_lines.h"

namespace {

struct Shown {
    const char* why;
    std::string text;
    std::string shown;
};

TEST(VisibleText, ShowsWhatCannotBeSeenAndKeepsTheRest) {
    const Shown cases[] = {
        {"plain ASCII, blanks and a tab", "Trim  14\tup", "Trim  14\tup"},
        {"a Windows path keeps its backslashes", "C:\\gauges\\Quillet.gau", "C:\\gauges\\Quillet.gau"},
        {"UTF-8 letters", "Gr\xC3\xBCn \xE2\x82\xAC \xF0\x9F\x9B\xA9", "Gr\xC3\xBCn \xE2\x82\xAC \xF0\x9F\x9B\xA9"},
        {"a NUL", std::string("a\0b", 3), "a\\0b"},
        {"line breaks", "one\ntwo\rthree", "one\\x0Atwo\\x0Dthree"},
        {"a terminal's title sequence", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a clear-screen", "\x1B[2J\x1B[H", "\\x1B[2J\\x1B[H"},
        {"0x01, vertical tab, form feed, DEL", "\x01\x0B\x0C\x7F", "\\x01\\x0B\\x0C\\x7F"},
        {"C1 controls in UTF-8: CSI and NEL", "\xC2\x9B" "2J \xC2\x85", "\\xC2\\x9B2J \\xC2\\x85"},
        {"a lone C1 byte is no UTF-8", "\x9B" "2J", "\\x9B2J"},
        {"Latin-1 letters are no UTF-8", "Gr\xFCn", "Gr\\xFCn"},
        {"a sequence cut short at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
        {"a sequence cut short by ASCII", "\xC3" "A", "\\xC3A"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a stray continuation byte", "\x80" "x", "\\x80x"},
        {"a byte-order mark", "\xEF\xBB\xBFtitle", "\\uFEFFtitle"},
        {"the line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
        {"a right-to-left override and isolate", "\xE2\x80\xAEgau.exe\xE2\x81\xA6", "\\u202Egau.exe\\u2066"},
        {"the last character before the separators", "\xE2\x80\xA7", "\xE2\x80\xA7"},
        {"a no-break space, the first after C1", "\xC2\xA0", "\xC2\xA0"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string shown = visibleText(c.text);
        EXPECT_EQ(shown, c.shown);
        // Shown once or twice, a text reads the same: a print site may show what a message already showed.
        EXPECT_EQ(visibleText(shown), shown);
    }
}

TEST(VisibleText, NoByteLeftRawThatATerminalObeysOrThatEndsALine) {
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; second += 7) {
            const std::string text = {'<', static_cast<char>(first), static_cast<char>(second), '>'};
            const std::string shown = visibleText(text);
            SCOPED_TRACE(shown);
            for (const char c : shown) {
                const unsigned char byte = static_cast<unsigned char>(c);
                EXPECT_TRUE(byte == '\t' || (byte >= 0x20 && byte != 0x7F)) << "byte " << int(byte);
            }
            for (size_t at = shown.find('\xC2'); at != std::string::npos; at = shown.find('\xC2', at + 1))
                EXPECT_GE(static_cast<unsigned char>(shown[at + 1]), 0xA0) << "a C1 control left raw";
            EXPECT_EQ(visibleText(shown), shown);
        }
}

// A report shows a gauge's bytes as the terminal does, then escapes them for HTML.
TEST(VisibleText, ReportsShowItBeforeTheirEscaping) {
    EXPECT_EQ(escapeHtml("<b title=\"\x1B]0;x\x07\">\nGr\xC3\xBCn & \xFC</b>"),
              "&lt;b title=&quot;\\x1B]0;x\\x07&quot;&gt;\\x0AGr\xC3\xBCn &amp; \\xFC&lt;/b&gt;");
}

}  // namespace
