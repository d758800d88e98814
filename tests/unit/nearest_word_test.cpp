// What a mistyped command, option or check name was most likely meant to be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nearest_word.h"

namespace {

// A letter added, dropped or replaced, or two neighbours swapped, costs one edit, and case costs
// nothing. From "diff" to "bench" is four replacements and one addition, so 5.
TEST(WordDistance, CountsEachKindOfEditOnce) {
    const struct {
        const char *a, *b;
        int edits;
    } cases[] = {
        {"check", "check", 0},   {"chek", "check", 1},     {"checks", "check", 1}, {"chack", "check", 1},
        {"recrods", "records", 1},  // two letters swapped
        {"--versoin", "--version", 1}, {"CHECK", "check", 0}, {"", "run", 3},       {"live", "", 4},
        {"colr", "colour", 2},   {"diff", "bench", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(wordDistance(c.a, c.b), c.edits) << c.a << " → " << c.b;
}

// The limit depends on the word's length: "chek" is one edit from "check" and is matched, while
// "rn" is one edit from "run" and is not.
TEST(NearestWord, NamesOnlyWhatIsNearEnoughToHaveBeenMeant) {
    const std::vector<std::string> commands = {"preview", "run", "live", "diff", "check", "bench", "--version", "--help"};
    const std::vector<std::string> checks = {"file", "file.format", "records", "records.elements", "records.linkage"};
    const struct {
        const char* typed;
        // A reference, so the lists must outlive the table.
        const std::vector<std::string>& known;
        const char* meant;
    } cases[] = {
        {"chek", commands, "check"},
        {"--versoin", commands, "--version"},
        {"previwe", commands, "preview"},
        {"records.elemnts", checks, "records.elements"},
        {"recrods", checks, "records"},
        {"rn", commands, ""},       // one edit, but half of a two-letter word
        {"x", commands, ""},
        {"compile", commands, ""},  // near nothing
        {"", commands, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestWord(c.typed, c.known), c.meant) << c.typed;
    // Begins with a semicolon to follow an error's text, and is empty when nothing is near, so it
    // can be appended either way.
    EXPECT_EQ(didYouMean("chek", commands), "; did you mean `check`?");
    EXPECT_EQ(didYouMean("compile", commands), "");
}

}  // namespace
