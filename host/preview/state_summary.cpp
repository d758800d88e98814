/*
 * Joins a gauge's texts into one line with commas; a hidden element without a label goes by its
 * name, and its colour is left out.
 */
#include "state_summary.h"

#include "stand_in/record_names.h"

std::string describeText(const TextState& text) {
    if (text.hidden) return (text.label.empty() ? text.name : text.label) + " " + hiddenWord;
    return describeShown(text.text, text.colour, false);
}

std::string describeGaugeState(const GaugeState& state) {
    std::string line = state.gauge + ":";
    for (size_t i = 0; i < state.texts.size(); ++i) line += (i ? ", " : " ") + describeText(state.texts[i]);
    return line;
}
