/*
 * Builds command lines from separate arguments: commandLine joins them with single blanks after
 * quotedArgument has escaped each one.
 */
#include "command_line.h"

std::string quotedArgument(const std::string& argument) {
    // An empty argument is quoted too, as it would otherwise vanish from the line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string text = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two for itself, one to escape the quote.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // Doubled so that the last backslash does not escape the closing quote.
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

std::string commandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + quotedArgument(argument);
    return line;
}
