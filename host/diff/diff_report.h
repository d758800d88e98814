// The page `panelhost diff --out DIR` writes, report.html: the summary, for
// each varied variable what every text element shows against its value in
// both builds (the others varied at their first value), the two builds'
// pictures side by side at the first differences, and every run of inputs
// that differ. Self-contained: the pictures are in the page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "harness/gauge_session.h"

// What one text element showed along one varied variable, in each build.
struct TransferCurve {
    std::string element;                          // "Tavrin 1"
    std::vector<ElementShow> before, after;       // beside the values; empty where a build lacks the element
};

struct VariableTransfer {
    uint32_t id = 0;
    std::vector<double> values;
    std::vector<TransferCurve> curves;
    std::vector<bool> differs;  // beside the values: the input differs in anything
};

struct DifferencePicture {
    std::string inputs;  // "318=-183"
    std::string words;   // the differences there
    std::vector<uint8_t> beforePng, afterPng;
    int width = 0, height = 0;  // of each picture, as drawn in the page
};

struct DifferenceRun {
    std::string inputs;
    std::string words;
};

struct DiffRecord {
    std::string before, after;  // the two builds' files, as given
    std::string varied;         // "318 from -20000 to 20000 (40001 values)", or "nothing"
    std::string set;            // "331=16383", or "nothing"
    int passes = 0;
    size_t inputs = 0;
    size_t differing = 0;
    double seconds = 0;
    std::vector<VariableTransfer> transfers;
    std::vector<DifferencePicture> pictures;
    std::vector<DifferenceRun> runs;  // the first mostDiffRunsKept, each also printed as it closed
    size_t runsNotKept = 0;           // the runs after them, counted
    std::vector<std::string> problems;
};

// The runs of differing inputs a diff keeps for its report, so a sweep of any
// length holds no more; every run is printed as it closes.
constexpr size_t mostDiffRunsKept = 1000;

// How large the page grows, for a sweep of any length: each element's plot
// takes at most plotBytesAgreeing where the builds agree (its tracks thinned
// to a few points in each half pixel of the plot's width) and at most
// plotBytesPerDifference more for each input where the two builds differ
// (every one kept and marked). Beside the plots the page holds at most
// mostDiffRunsKept runs and three pairs of pictures. So a full sweep (40,001
// values) of one element, differing at 1,000 inputs, plots within 560 KB,
// whatever it shows; Quillet's readout, with ten inputs apart, within 10 KB.
constexpr size_t plotBytesAgreeing = 400 * 1024;
constexpr size_t plotBytesPerDifference = 160;
constexpr size_t plotBytesBound(size_t differingInputs) {
    return plotBytesAgreeing + differingInputs * plotBytesPerDifference;
}

std::string diffReportHtml(const DiffRecord& record);
