/*
 * Pairs up the parts of two builds once, by name, then puts the differences between two
 * observations into words through those pairs. For elements, regions and gauges alike, lineUp
 * fills a list of names and a parallel list of index pairs, where -1 marks the build that lacks
 * the part. differences uses these pairs to index the observations, so its arguments must come
 * from the two builds given to the constructor, in the same order.
 */
#include "build_comparison.h"

#include <map>

#include "common/shown_colour.h"
#include "common/text_format.h"
#include "stand_in/record_names.h"

namespace {

// Lines up two lists of names, the same name a second time counting as
// another part (two gauges of one name on a panel): the older's order, then
// what only the newer has.
template <typename Pair>
void lineUp(const std::vector<std::string>& before, const std::vector<std::string>& after,
            std::vector<std::string>* names, std::vector<Pair>* pairs) {
    std::map<std::string, std::vector<long>> unmatched;  // the newer's, by name, in order
    for (size_t i = 0; i < after.size(); ++i) unmatched[after[i]].push_back(static_cast<long>(i));
    std::vector<bool> matched(after.size(), false);
    // Each older name takes the first newer one still free. Older A, A, B against newer A, C, A
    // gives the pairs 0 and 0, 1 and 2, 2 and -1, and at the end -1 and 1 for C.
    for (size_t i = 0; i < before.size(); ++i) {
        std::vector<long>& same = unmatched[before[i]];
        long partner = -1;
        if (!same.empty()) {
            partner = same.front();
            same.erase(same.begin());
            matched[static_cast<size_t>(partner)] = true;
        }
        names->push_back(before[i]);
        pairs->push_back(Pair{static_cast<long>(i), partner});
    }
    for (size_t i = 0; i < after.size(); ++i)
        if (!matched[i]) {
            names->push_back(after[i]);
            pairs->push_back(Pair{-1, static_cast<long>(i)});
        }
}

// Writes each event as its word and its parameter, as in "events 0x000100E6 0, 0x000100E7 1".
std::string eventsWords(const std::vector<std::pair<uint32_t, uint32_t>>& events) {
    if (events.empty()) return "no event";
    std::string words = events.size() == 1 ? "event " : "events ";
    for (size_t i = 0; i < events.size(); ++i)
        words += (i ? ", " : "") + hexWord(events[i].first) + " " + std::to_string(events[i].second);
    return words;
}

std::string playsWords(int plays) {
    return plays == 0 ? "quiet" : plays == 1 ? "plays" : "plays " + std::to_string(plays) + " times";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Empty for a hidden element, so the words never quote a text that is not on show.
std::string shownText(const ElementShow& show) { return show.hidden ? std::string() : show.text; }

BuildComparison::BuildComparison(const BuildUnderDiff& before, const BuildUnderDiff& after) {
    lineUp(before.elementNames(), after.elementNames(), &elementNames_, &elements_);
    // Two gauges of one name can give the same region name twice; lineUp then pairs them in order.
    auto regionNames = [](const BuildUnderDiff& build) {
        std::vector<std::string> names;
        for (const HandlerRegion& region : build.regions())
            names.push_back("region record " + std::to_string(region.record) + " of " + region.gauge);
        return names;
    };
    lineUp(regionNames(before), regionNames(after), &regionNames_, &regions_);
    lineUp(before.gaugeNames(), after.gaugeNames(), &gaugeNames_, &gauges_);
}

// The fixed order matters to DiffRun, which joins the entries and carries a run on only while the
// joined words stay the same.
std::vector<std::string> BuildComparison::differences(const Observation& before, const Observation& after) const {
    std::vector<std::string> found;
    for (size_t i = 0; i < elements_.size(); ++i) {
        const Pair& pair = elements_[i];
        const std::string& name = elementNames_[i];
        // lineUp makes no pair with -1 on both sides, so the other index is valid here.
        if (pair.before < 0 || pair.after < 0) {
            const ElementShow& only = pair.before < 0 ? after.shows[static_cast<size_t>(pair.after)]
                                                      : before.shows[static_cast<size_t>(pair.before)];
            const std::string shown = describeShown(only.text, only.colour, only.hidden);
            found.push_back(name + " " + (pair.before < 0 ? "no such element → " + shown : shown + " → no such element"));
            continue;
        }
        const ElementShow& a = before.shows[static_cast<size_t>(pair.before)];
        const ElementShow& b = after.shows[static_cast<size_t>(pair.after)];
        // Text, colour and visibility are compared apart, so one element can add up to three
        // entries.
        if (!a.sameShownText(b)) found.push_back(name + " text " + quoted(shownText(a)) + " → " + quoted(shownText(b)));
        if (!sameShownColour(a.colour, b.colour))
            found.push_back(name + " colour " + colourName(a.colour) + " → " + colourName(b.colour));
        if (a.hidden != b.hidden)
            found.push_back(name + " " + (a.hidden ? hiddenWord : "shown") + " → " + (b.hidden ? hiddenWord : "shown"));
    }
    for (size_t i = 0; i < regions_.size(); ++i) {
        const Pair& pair = regions_[i];
        if (pair.before >= 0 && pair.after >= 0 &&
            before.clickEvents[static_cast<size_t>(pair.before)] == after.clickEvents[static_cast<size_t>(pair.after)])
            continue;
        const std::string a = pair.before < 0 ? "no such region" : eventsWords(before.clickEvents[static_cast<size_t>(pair.before)]);
        const std::string b = pair.after < 0 ? "no such region" : eventsWords(after.clickEvents[static_cast<size_t>(pair.after)]);
        // A region only one build has is reported even when its click sent nothing, since "no such
        // region" and "no event" are different words.
        if (a != b) found.push_back("click on " + regionNames_[i] + ": " + a + " → " + b);
    }
    for (size_t i = 0; i < gauges_.size(); ++i) {
        const Pair& pair = gauges_[i];
        // A gauge one build lacks counts as quiet, unlike a missing element or region: it is
        // reported only when its counterpart started a sound.
        const int a = pair.before < 0 ? 0 : before.plays[static_cast<size_t>(pair.before)];
        const int b = pair.after < 0 ? 0 : after.plays[static_cast<size_t>(pair.after)];
        if (a != b) found.push_back(gaugeNames_[i] + " sound: " + playsWords(a) + " → " + playsWords(b));
    }
    return found;
}
