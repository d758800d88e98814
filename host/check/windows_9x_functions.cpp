/*
 * Looks up a DLL's function in a table parsed from the built-in text on the first call and kept
 * from then on. DLL names match in any case, function names only exactly.
 */
#include "windows_9x_functions.h"

#include <cctype>
#include <map>
#include <sstream>

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each DLL (lower case) with its functions, each marked when only Windows 98 has it.
using FunctionList = std::map<std::string, std::map<std::string, bool>>;

FunctionList readList() {
    FunctionList list;
    std::istringstream lines(windows9xFunctionList);
    std::string line, dll;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            dll = lower(line.substr(1, line.find(']') - 1));
            // Enters the DLL even if no function follows, so that a lookup in it gives `neither`,
            // not `notListed`.
            list[dll];
            continue;
        }
        std::istringstream words(line);
        std::string name, mark;
        words >> name >> mark;
        // A line `Name 98` stores true, `Name` alone false; names before the first heading are
        // dropped.
        if (!dll.empty() && !name.empty()) list[dll][name] = mark == "98";
    }
    return list;
}

}  // namespace

Windows9xHas windows9xHas(const std::string& dll, const std::string& function) {
    static const FunctionList list = readList();
    const auto functions = list.find(lower(dll));
    if (functions == list.end()) return Windows9xHas::notListed;
    const auto found = functions->second.find(function);
    if (found == functions->second.end()) return Windows9xHas::neither;
    return found->second ? Windows9xHas::only98 : Windows9xHas::both;
}
