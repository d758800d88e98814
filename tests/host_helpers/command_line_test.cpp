// The quoter must give back every argument unchanged once Windows splits the
// command line again: checked against CommandLineToArgvW itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/command_line.h"

namespace {

std::vector<std::string> splitAsWindowsDoes(const std::string& line) {
    // Widening character by character is right only for ASCII, and so is the narrowing below.
    const std::wstring wide(line.begin(), line.end());  // the cases are ASCII
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> split;
    for (int i = 0; i < count; ++i) {
        const std::wstring word = words[i];
        split.emplace_back(word.begin(), word.end());
    }
    // The pointer array and its strings share one allocation, so this single call frees both, and
    // the words must be copied out before it.
    LocalFree(words);
    return split;
}

TEST(CommandLine, EveryArgumentSplitsBackUnchanged) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"plain words", {"check", "--seed", "7"}},
        {"an empty argument", {"--gauge", "", "x"}},
        {"blanks and tabs", {"C:\\My Gauges\\Altwin.gau", "a\tb"}},
        {"a folder's trailing backslash", {"C:\\My Gauges\\", "next"}},
        {"a bare trailing backslash", {"C:\\dir\\"}},
        {"quotes inside", {"say \"hello\"", "\"", "a\"b"}},
        {"backslashes before a quote", {"a\\\"b", "a\\\\\"b", "\\\\\""}},
        {"backslashes elsewhere stay single", {"\\\\server\\share\\file.gau", "a\\b c"}},
    };
    for (const auto& c : cases) {
        // CommandLineToArgvW reads the first word by simpler rules, in which a backslash does not
        // escape a quote, so the arguments under test must come after a program name.
        std::vector<std::string> words = {"panelhost.exe"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        const std::string line = commandLine(words);
        // Whole lists are compared, so a dropped empty argument or one split in two fails as well.
        EXPECT_EQ(splitAsWindowsDoes(line), words) << c.what << ": " << line;
    }
}

// Splitting back would also succeed if every word were quoted, so the exact text is checked here.
TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(quotedArgument("--seed"), "--seed");
    EXPECT_EQ(quotedArgument("C:\\dir\\file.gau"), "C:\\dir\\file.gau") << "no blank, so no quotes and no doubling";
    EXPECT_EQ(quotedArgument(""), "\"\"");
    // With a single backslash, Windows would take the closing quote as part of the argument.
    EXPECT_EQ(quotedArgument("a b\\"), "\"a b\\\\\"") << "the backslash before the closing quote doubles";
}

}  // namespace
