// The live window's words as the user reads them, on Windows' own GDI (under
// Wine): the status line in as many lines as fit at every scale, never cut,
// and the inspector's text from the panel's states, events and calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "common/wide_text.h"
#include "live/inspector.h"
#include "live/live_window.h"
#include "live/status_text.h"

namespace {

std::string joined(const std::vector<std::string>& lines, const std::string& between) {
    std::string all;
    // The separator goes before every line but the first, so one line comes back unchanged and no
    // lines give an empty string.
    for (size_t i = 0; i < lines.size(); ++i) all += (i ? between : "") + lines[i];
    return all;
}

// Seven pixels a character, a character of UTF-8 counted once.
int sevenEach(const std::string& text) {
    int characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and add nothing, so the two bytes C3
    // A9 count as one character, 7 pixels wide.
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    return 7 * characters;
}

struct WrapCase {
    const char* text;
    int width;
    std::vector<std::string> lines;
};

// With seven pixels a character, a width of 49 holds seven characters: "aaa bbb" just fits, and
// adding " ccc" would need 77. Width 28 cuts a ten-letter word into pieces of four, four and two.
TEST(StatusLines, BreakAtBlanksAndInsideWordsTooWideForAnyLine) {
    const WrapCase cases[] = {
        {"", 100, {""}},
        {"short", 100, {"short"}},
        {"aaa bbb ccc", 49, {"aaa bbb", "ccc"}},
        {"aaa   bbb", 49, {"aaa bbb"}},  // blanks between words are one blank
        {"abcdefghij", 28, {"abcd", "efgh", "ij"}},
        {"to C:\\a\\very\\long\\path", 56, {"to", "C:\\a\\ver", "y\\long\\p", "ath"}},  // eight a line
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 14, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},  // never inside a character
        {"ab", 3, {"a", "b"}},  // narrower than a character: one a line
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> lines = linesWithin(c.text, c.width, sevenEach);
        EXPECT_EQ(lines, c.lines);
    }
}

// What a control shows, read back from the control as any program reads it.
std::string controlText(HWND control) {
    // Room for 2047 characters and the terminator; a longer text comes back cut and would not
    // match in holdsText.
    wchar_t text[2048] = {};
    GetWindowTextW(control, text, 2048);
    return utf8FromWide(text);
}

// Carries the wanted text into the enumeration callback and the matching window back out.
struct Search {
    std::string text;
    HWND found;
};

// Returning TRUE goes on to the next child and FALSE ends the enumeration, so the first child
// whose whole text matches is kept.
BOOL CALLBACK holdsText(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (controlText(child) != search->text) return TRUE;
    search->found = child;
    return FALSE;
}

HWND childHolding(HWND window, const std::string& text) {
    // A local can be passed by address because EnumChildWindows returns only after the last
    // callback. found stays null when no child matches.
    Search search{text, nullptr};
    EnumChildWindows(window, holdsText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Checks the wrapping twice: by the window's own measure, line by line, and by letting GDI lay out
// the text that the control really holds. The texts include a path with no blanks, which can only
// be wrapped by cutting inside it.
TEST(StatusLines, FitTheWindowAtEveryScale) {
    const std::string words[] = {
        "Click at 50, 15: Tavrin's mouse handler ran and returned 0 and sent event 0x000100E6 (0x00000000), "
        "then event 0x000100E7 (0x00000001).",
        "CrashingCallback!Fixture crashed in the text callback of Fixture 1, during onUpdate (pass 9): access "
        "violation writing 0x00000000 at CrashingCallback.gau+0x1014",
        "Reload failed: Z:\\home\\someone\\gauges\\a-folder-with-a-long-name-and-no-blanks-in-it-at-all\\Quillet.gau",
    };
    for (int scale : {1, 2, 3, 16}) {
        LiveWindow window;
        ASSERT_TRUE(window.open("panelhost live: status test", scale));
        Picture frame;
        frame.width = 101;
        frame.height = 31;
        // The pixel count must equal width times height, here 3131.
        frame.pixels.assign(101 * 31, 0x00808080);
        window.showFrame(frame);
        for (const std::string& text : words) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ": " + text);
            window.setStatus(text);
            const std::vector<std::string>& lines = window.statusLines();
            // A line may be exactly as wide as the status area, but no wider.
            for (const std::string& line : lines) EXPECT_LE(window.measureStatus(line), window.statusWidth()) << line;
            // Every word is there, in order; only blanks became line ends.
            std::string again = joined(lines, "");
            std::string wanted = text;
            // Lines were joined with nothing between them, so a word cut in two closes up again.
            // Dropping the blanks from both strings evens out those lost at line ends, and any
            // lost, added or reordered character still shows.
            for (std::string* t : {&again, &wanted}) t->erase(std::remove(t->begin(), t->end(), ' '), t->end());
            EXPECT_EQ(again, wanted);
            // The control holds those lines and is tall and wide enough to draw them.
            HWND status = childHolding(window.handle(), joined(lines, "\r\n"));
            // Null here means that no child holds exactly these lines, joined by carriage return
            // and line feed.
            ASSERT_NE(status, nullptr);
            RECT room;
            GetClientRect(status, &room);
            HDC dc = GetDC(status);
            // A fresh device context has the system's default font, so the control's own font must
            // be selected or the measured size would belong to other letters.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
            const std::wstring wide = wideFromUtf8(joined(lines, "\r\n"));
            RECT drawn = {0, 0, room.right, 0};
            // DT_CALCRECT draws nothing and sets the rectangle to the size needed. Without
            // DT_WORDBREAK only the line ends in the text start new lines, so a line that is too
            // wide shows up as a larger right edge. DT_NOPREFIX keeps an ampersand as a character
            // to measure.
            DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &drawn, DT_CALCRECT | DT_NOPREFIX);
            // The old font goes back before the context is released, as GDI expects.
            SelectObject(dc, old);
            ReleaseDC(status, dc);
            EXPECT_LE(drawn.right, room.right);
            EXPECT_LE(drawn.bottom, room.bottom);
        }
    }
}

// The one string fills both text fields of TextState.
TextState element(const std::string& name, const std::string& text, uint32_t colour, bool hidden) {
    return TextState{name, text, text, colour, hidden};
}

// Compares the whole text, so headings, order and line ends count too. Colours hold red in the
// lowest byte: 0x00123456 has red 56, green 34 and blue 12, and is therefore written #563412.
TEST(Inspector, SaysEachElementsStateAndTheLatestEventsAndCalls) {
    const std::vector<GaugeState> states = {
        {"Tavrin", {element("Tavrin 1", " 40", 0x0000FF00, false)}},
        {"Brenlow", {element("Brenlow 1", "NOSE", 0x000000FF, false), element("Brenlow 2", "", 0x0000FF00, true),
                     element("Brenlow 3", "\x01", 0x00123456, false)}},
    };
    InspectorLog log;
    // Two events more than the log keeps, so the first two, 0x000100E6 and 0x000100E7, must drop
    // out and the list must start at 0x000100E8.
    for (uint32_t i = 0; i < inspectorEventsKept + 2; ++i) {
        SentEvent event;
        event.gauge = "Tavrin";
        event.event = 0x000100E6 + i;
        log.eventSent(event);
    }
    BoundedTrace firstPass;
    for (int i = 0; i < 3; ++i) {
        TraceEntry entry;
        entry.when.kind = TraceContext::Kind::pass;
        entry.gauge = "Tavrin";
        entry.call = "refreshVariable(variable 318) -> " + std::to_string(i);
        firstPass.add(entry);
    }
    // The click's call travels in the same trace as the pass's calls; only the kind in its context
    // tells them apart.
    TraceEntry click;
    click.when.kind = TraceContext::Kind::click;
    click.gauge = "Tavrin";
    click.call = "sendEvent(0x000100E6, 0x00000000)";
    firstPass.add(click);
    log.callsMade(firstPass);
    // A later pass replaces the pass's calls; the click's stay until another click.
    BoundedTrace laterPass;
    // Three calls more than are shown: calls 0 to 2 are only counted, and the list starts at call
    // 3.
    for (size_t i = 0; i < inspectorCallsShown + 3; ++i) {
        TraceEntry entry;
        entry.when.kind = TraceContext::Kind::pass;
        entry.gauge = "Brenlow";
        entry.call = "call " + std::to_string(i);
        laterPass.add(entry);
    }
    log.callsMade(laterPass);

    std::string wanted =
        "Text elements\r\n"
        "  Tavrin 1: \" 40\", green, shown\r\n"
        "  Brenlow 1: \"NOSE\", red, shown\r\n"
        "  Brenlow 2: \"\", green, hidden\r\n"
        "  Brenlow 3: \"\\x01\", #563412, shown\r\n"
        "Events sent, the latest last\r\n";
    // Starts at 2 to match the two dropped events. The value is zero because the test never sets
    // one.
    for (uint32_t i = 2; i < inspectorEventsKept + 2; ++i)
        wanted += "  " + hexWord(0x000100E6 + i) + " (0x00000000) from Tavrin\r\n";
    wanted += "Service calls of the latest pass\r\n  ... 3 before these\r\n";
    for (size_t i = 3; i < inspectorCallsShown + 3; ++i) wanted += "  Brenlow: call " + std::to_string(i) + "\r\n";
    wanted += "Service calls of the latest click\r\n  Tavrin: sendEvent(0x000100E6, 0x00000000)\r\n";
    EXPECT_EQ(inspectorText(states, log), wanted);
}

TEST(Inspector, ListsTheFirstElementsOfALargePanelAndCountsTheRest) {
    GaugeState many{"Many", {}};
    for (size_t i = 1; i <= inspectorElementsShown + 5; ++i)
        many.texts.push_back(element("Many " + std::to_string(i), "x", 0x0000FF00, false));
    // The log is empty, so the events heading follows directly after the elements, which lets the
    // search below pin where the list ends.
    const std::string text = inspectorText({many}, InspectorLog());
    const std::string last = "  Many " + std::to_string(inspectorElementsShown) + ": \"x\", green, shown\r\n";
    EXPECT_NE(text.find(last + "  ... and 5 more\r\nEvents sent"), std::string::npos) << text;
    // The colon ends the number, so the search looks for the first element past the limit by its
    // exact name.
    EXPECT_EQ(text.find("Many " + std::to_string(inspectorElementsShown + 1) + ":"), std::string::npos);
}

TEST(Inspector, SaysWhenThereIsNothingYet) {
    // Elements and events keep their headings with a placeholder below, while the two headings for
    // service calls are left out until there are calls.
    EXPECT_EQ(inspectorText({}, InspectorLog()), "Text elements\r\n  none\r\nEvents sent, the latest last\r\n  none yet\r\n");
}

}  // namespace
