// Reading the words and numbers of command lines, scenario and panel files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string trim(const std::string& text);
std::string lowerCase(std::string text);
std::vector<std::string> splitAndTrim(const std::string& text, char separator);
// Words split on blanks; a word in double quotes may hold blanks.
std::vector<std::string> splitWords(const std::string& text, bool* unclosedQuote);

// Whole-text parses: false unless all of the text is the number.
bool parseWholeNumber(const std::string& text, int* value);
bool parseVariableId(const std::string& text, uint32_t* id);  // 1 to 4294967295, decimal or 0x hex
bool parseWord32(const std::string& text, uint32_t* value);    // 0 to 4294967295, decimal or 0x hex
bool parseNumber(const std::string& text, double* value);      // any double, "nan" and "inf" too
