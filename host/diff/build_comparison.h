// How the two builds' observations of one input are compared: each text
// element by its name (its text as shown, its colour, whether it is hidden),
// each mouse region with a handler by its gauge and record (the events a
// click on it sent), each gauge's sounds by its name (how many it started).
// Parts only one build has differ from nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "build_under_diff.h"

class BuildComparison {
public:
    BuildComparison(const BuildUnderDiff& before, const BuildUnderDiff& after);
    // Every way the two observations differ, in words, in a fixed order:
    //   Tavrin 1 text "  0" → " -1"
    //   Brenlow 1 colour red → green
    //   Brenlow 4 shown → hidden
    //   click on region record 2 of Tavrin: event 0x000100E6 0 → no event
    //   Brenlow sound: plays → quiet
    // None when they are alike.
    std::vector<std::string> differences(const Observation& before, const Observation& after) const;
    // The names beside differences(): the elements of either build, in the older's order, then the newer's own.
    const std::vector<std::string>& elementNames() const { return elementNames_; }
    // The element's place in each build's observation, -1 where a build lacks it.
    long beforeElement(size_t element) const { return elements_[element].before; }
    long afterElement(size_t element) const { return elements_[element].after; }

private:
    struct Pair {
        long before, after;  // index in each build's lists, -1 when absent
    };
    std::vector<std::string> elementNames_;
    std::vector<Pair> elements_;
    std::vector<std::string> regionNames_;  // "region record 2 of Tavrin"
    std::vector<Pair> regions_;
    std::vector<std::string> gaugeNames_;
    std::vector<Pair> gauges_;
};

// What a text element shows: its text (nothing when hidden), colour and visibility, as diff compares them.
std::string shownText(const ElementShow& show);
