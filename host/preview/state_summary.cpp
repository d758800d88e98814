/*
 * Puts the state of a gauge into one line of words, from single colours up to the whole list of
 * its texts.
 */
#include "state_summary.h"

#include <cstdio>

#include "common/text_format.h"

// Red is the lowest byte: 0x000080FF is passed on as 255, 128, 0.
std::string colourHex(uint32_t colour) { return rgbHex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

std::string colourName(uint32_t colour) {
    // The top byte is masked off, so it cannot keep pure red or green from being named.
    switch (colour & 0x00FFFFFF) {
    case 0x000000FF: return "red";
    case 0x0000FF00: return "green";
    default: return colourHex(colour);
    }
}

// The index counts from 0 but is shown from 1.
std::string describeText(const TextState& text, size_t index) {
    if (text.hidden) return (text.label.empty() ? "text " + std::to_string(index + 1) : text.label) + " dark";
    return "\"" + text.text + "\" " + colourName(text.colour);
}

std::string describeGaugeState(const GaugeState& state) {
    std::string line = state.gauge + ":";
    for (size_t i = 0; i < state.texts.size(); ++i) line += (i ? ", " : " ") + describeText(state.texts[i], i);
    return line;
}
