// The diff report's plot, from the records a sweep leaves: the value, colour
// and visibility of an element as tracks of their own, the axes named, every
// differing input marked and kept, and the page within its stated size for a
// full sweep whatever the gauge shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diff/diff_report.h"

namespace {

constexpr uint32_t green = 0x0000FF00;
constexpr uint32_t red = 0x000000FF;

// What Quillet's readout shows at each value of a full sweep of 318, in green.
VariableTransfer fullSweep() {
    VariableTransfer transfer;
    transfer.id = 318;
    TransferCurve curve;
    curve.element = "Tavrin 1";
    for (int v = -20000; v <= 20000; ++v) {
        transfer.values.push_back(v);
        const int shown = v >= 16 ? (v - 16) / 200 : -((16 - v) / 200);
        char text[16];
        std::snprintf(text, sizeof text, "%3d", shown);
        curve.before.push_back(ElementShow{text, green, false});
    }
    curve.after = curve.before;
    transfer.curves.push_back(curve);
    transfer.differs.assign(transfer.values.size(), false);
    return transfer;
}

// Marks input i as differing (the new build's show there replaced by `show`).
void differAt(VariableTransfer& transfer, size_t i, const ElementShow& show) {
    transfer.curves[0].after[i] = show;
    transfer.differs[i] = true;
}

std::string pageOf(const VariableTransfer& transfer) {
    DiffRecord record;
    record.before = "old/Quillet.gau";
    record.after = "Quillet.gau";
    record.inputs = transfer.values.size();
    record.transfers.push_back(transfer);
    return diffReportHtml(record);
}

// The attribute `d` of the first path after `marker`, "" when none.
std::string pathAfter(const std::string& html, const std::string& marker) {
    const size_t at = html.find(marker);
    if (at == std::string::npos) return std::string();
    const size_t d = html.find(" d=\"", at);
    return html.substr(d + 4, html.find('"', d + 4) - d - 4);
}

size_t countOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

std::string mark(size_t i) { return "M" + std::to_string(i) + ".5 0v1"; }

TEST(DiffPlot, AColourChangedAloneMovesNoValueAndShowsOnTheColourTrack) {
    VariableTransfer transfer = fullSweep();
    // Only the colour changed for 241..250.
    for (size_t i = 20241; i <= 20250; ++i) differAt(transfer, i, ElementShow{transfer.curves[0].before[i].text, red, false});
    const std::string page = pageOf(transfer);
    const std::string before = pathAfter(page, "class=\"track before\"");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(pathAfter(page, "class=\"track after\""), before);
    EXPECT_EQ(countOf(page, "class=\"strip new\" fill=\"#FF0000\""), 1u);
    EXPECT_EQ(countOf(page, "class=\"strip old\" fill=\"#FF0000\""), 0u);
    const std::string marks = pathAfter(page, "class=marks");
    EXPECT_EQ(countOf(marks, "M"), 10u);
    for (size_t i = 20241; i <= 20250; ++i) EXPECT_NE(marks.find(mark(i)), std::string::npos) << i;
}

TEST(DiffPlot, NamesItsAxesAndTracks) {
    const std::string page = pageOf(fullSweep());
    for (const char* words : {">variable 318, in the simulator's units for it</text>", ">the number Tavrin 1 shows</text>",
                              ">-20000</text>", ">0</text>", ">20000</text>", ">-100</text>", ">99</text>",
                              ">colour, old</text>", ">colour, new</text>", ">shown, old</text>", ">shown, new</text>",
                              ">differs</text>"})
        EXPECT_NE(page.find(words), std::string::npos) << words;
}

TEST(DiffPlot, AHiddenStretchLiftsTheLineAndLeavesTheShownTrackBlank) {
    VariableTransfer transfer = fullSweep();
    for (TransferCurve& curve : transfer.curves)
        for (std::vector<ElementShow>* shows : {&curve.before, &curve.after})
            for (size_t i = 100; i < 200; ++i) (*shows)[i] = ElementShow{"", green, true};
    const std::string page = pageOf(transfer);
    const std::string line = pathAfter(page, "class=\"track before\"");
    EXPECT_EQ(countOf(line, "M"), 2u);
    EXPECT_NE(line.find("H100M200 "), std::string::npos) << line.substr(0, 80);
    const std::string shown = pathAfter(page, "class=\"strip old\" fill=\"#4d4d4d\"");
    EXPECT_EQ(shown, "M0 0h100v1h-100zM200 0h39801v1h-39801z");
}

TEST(DiffPlot, TextsThatAreNoNumbersAreLevelsByTheirTextAlone) {
    VariableTransfer transfer;
    transfer.id = 500;
    TransferCurve curve;
    curve.element = "Fixture 1";
    for (int v = 398; v <= 405; ++v) {
        transfer.values.push_back(v);
        curve.before.push_back(v >= 400 ? ElementShow{"on", red, false} : ElementShow{"off", green, false});
        curve.after.push_back(v >= 403 ? ElementShow{"on", red, false} : ElementShow{"off", green, false});
        transfer.differs.push_back(v >= 400 && v < 403);
    }
    transfer.curves.push_back(curve);
    const std::string page = pageOf(transfer);
    EXPECT_EQ(countOf(page, ">&quot;off&quot;</text>") + countOf(page, ">\"off\"</text>"), 1u);
    EXPECT_EQ(countOf(page, ">&quot;on&quot;</text>") + countOf(page, ">\"on\"</text>"), 1u);
    EXPECT_NE(page.find(">the text Fixture 1 shows</text>"), std::string::npos);
    // The new build comes on three inputs later, on the same two levels.
    EXPECT_EQ(pathAfter(page, "class=\"track before\""), "M0 24H2V8H8");
    EXPECT_EQ(pathAfter(page, "class=\"track after\""), "M0 24H5V8H8");
}

// The worst a full sweep can be for the page: a text, a colour and a
// visibility that change at every value, and the builds apart at a thousand
// inputs spread over the sweep.
TEST(DiffPlot, AFullSweepStaysWithinItsBoundAndKeepsEveryDifferingInput) {
    VariableTransfer transfer = fullSweep();
    std::vector<ElementShow>& before = transfer.curves[0].before;
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = ElementShow{std::to_string(i % 997), i % 3 == 0 ? red : i % 3 == 1 ? green : 0x00123456, i % 7 == 0};
    transfer.curves[0].after = before;
    std::vector<size_t> differing;
    for (size_t i = 17; i < before.size() && differing.size() < 1000; i += 40) {
        differAt(transfer, i, ElementShow{"5000", 0x00654321, false});
        differing.push_back(i);
    }
    const std::string page = pageOf(transfer);
    const size_t svg = page.find("<svg ");
    const size_t svgEnd = page.find("</svg>", svg);
    ASSERT_NE(svgEnd, std::string::npos);
    EXPECT_LE(svgEnd - svg, plotBytesBound(differing.size()));
    const std::string after = pathAfter(page, "class=\"track after\"");
    const std::string marks = pathAfter(page, "class=marks");
    EXPECT_EQ(countOf(marks, "M"), differing.size());
    for (size_t i : differing) {
        EXPECT_NE(marks.find(mark(i)), std::string::npos) << i;
        // The new build's line goes to its own value there: 5000, the top.
        EXPECT_TRUE(after.find("H" + std::to_string(i) + "V0H") != std::string::npos ||
                    after.find("M" + std::to_string(i) + " 0H") != std::string::npos)
            << i;
    }
}

TEST(DiffPlot, TheReadoutsFullSweepTakesAFewKilobytes) {
    VariableTransfer transfer = fullSweep();
    for (size_t i = 20241; i <= 20250; ++i) differAt(transfer, i, ElementShow{transfer.curves[0].before[i].text, red, false});
    EXPECT_LE(pageOf(transfer).size(), 32u * 1024);
}

}  // namespace
