/*
 * Writes the findings of a run as one SARIF 2.1.0 document, built by joining strings.
 * sarifDocument goes through the rules, then the results, and fits both into a fixed frame; text
 * from outside passes through json, which makes it valid inside quotes. Module paths go through
 * sarifUri first, which makes them relative to the current folder where it can, so that the log
 * can be read against another copy of that folder.
 */
#include "sarif_report.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "common/text_lines.h"

namespace {

// A JSON string, quotes included.
std::string json(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        // A length of 0 means no valid UTF-8 character starts here. One replacement character is
        // written and one byte skipped, so reading picks up again at the next byte.
        const size_t length = utf8CharacterAt(text, at, &code);
        if (!length) {
            out += "\\uFFFD";
            ++at;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            // Room for the backslash, the u, four digits and the closing zero: 7 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else
            out.append(text, at, length);
        at += length;
    }
    return out + "\"";
}

std::string message(const std::string& text) { return "{\"text\": " + json(text) + "}"; }

bool driveLetterPath(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

std::string forwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Letters, digits, -._~ and '/' stay; every other byte is %XX (RFC 3986).
std::string percentEncoded(const std::string& path, bool keepColon) {
    std::string out;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A colon is kept for the drive in "C:/", but encoded in a relative path, where one in the
        // first segment would read as the end of a scheme.
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || (keepColon && c == ':')) {
            out += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// Windows compares paths without regard to case.
bool startsWithFolder(const std::string& path, const std::string& folder) {
    // Both paths must already have forward slashes. A path equal to the folder is refused, as
    // nothing would be left of it.
    if (folder.empty() || path.size() <= folder.size()) return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[i])) != std::tolower(static_cast<unsigned char>(folder[i])))
            return false;
    // The match must end at a folder boundary: "C:/work" does not hold "C:/workshop/a.gau", where
    // the next character is an "s".
    return folder.back() == '/' || path[folder.size()] == '/';
}

std::string folderUri(const std::string& folder) {
    std::string uri = "file:///" + percentEncoded(forwardSlashes(folder), true);
    if (uri.back() != '/') uri += '/';
    return uri;
}

}  // namespace

std::string sarifUri(const std::string& path, const std::string& currentFolder, bool* relative) {
    std::string given = forwardSlashes(path);
    const std::string folder = forwardSlashes(currentFolder);
    const bool absolute = driveLetterPath(given) || (!given.empty() && given[0] == '/');
    *relative = !absolute;
    // A path from the root of the current drive is on the current folder's drive.
    if (absolute && given[0] == '/' && given.compare(0, 2, "//") != 0 && driveLetterPath(folder))
        given = folder.substr(0, 2) + given;
    if (absolute && startsWithFolder(given, folder)) {
        // The slash after the folder is dropped as well, unless the folder's own text already ends
        // with it, as "C:/" does.
        given = given.substr(folder.size() + (folder.back() == '/' ? 0 : 1));
        *relative = true;
    }
    if (*relative) {
        while (given.compare(0, 2, "./") == 0) given.erase(0, 2);
        return percentEncoded(given, false);
    }
    while (given.compare(0, 1, "/") == 0) given.erase(0, 1);
    return "file:///" + percentEncoded(given, true);
}

std::string sarifDocument(const SarifLog& log) {
    std::string rules;
    for (const SarifRule& rule : log.rules) {
        rules += std::string(rules.empty() ? "" : ",") + "\n            {\"id\": " + json(rule.id) +
                 ", \"shortDescription\": " + message(rule.description) + ", \"help\": " + message(rule.mend) + "}";
    }
    std::string results;
    for (const SarifResult& result : log.results) {
        // SARIF refers to a rule by its position in the rules array, so this search relies on the
        // rules being written in the same order above. For an id not found the index ends at the
        // size, and ruleIndex is left out.
        size_t ruleIndex = 0;
        while (ruleIndex < log.rules.size() && log.rules[ruleIndex].id != result.ruleId) ++ruleIndex;
        bool relative = false;
        const std::string uri = sarifUri(result.modulePath, log.currentFolder, &relative);
        std::string properties = "\"mend\": " + json(result.mend) + ", \"times\": " + std::to_string(result.times);
        if (!result.cause.empty()) properties += ", \"cause\": " + json(result.cause);
        results += std::string(results.empty() ? "" : ",") + "\n        {\"ruleId\": " + json(result.ruleId) +
                   (ruleIndex < log.rules.size() ? ", \"ruleIndex\": " + std::to_string(ruleIndex) : "") +
                   ", \"level\": " + json(result.error ? "error" : "warning") + ", \"message\": " +
                   message(result.message) +
                   ", \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + json(uri) +
                   (relative ? ", \"uriBaseId\": \"SRCROOT\"" : "") + "}}}], \"properties\": {" + properties + "}}";
    }
    std::string baseIds;
    // This gives the folder behind the SRCROOT name that relative results refer to.
    if (!log.currentFolder.empty())
        baseIds = ",\n      \"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": " + json(folderUri(log.currentFolder)) + "}}";
    return "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
           "  \"runs\": [\n    {\n      \"tool\": {\"driver\": {\"name\": \"panelhost\", \"version\": " +
           json(log.toolVersion) + ",\n          \"rules\": [" + rules + "]}}" + baseIds + ",\n      \"results\": [" +
           results + "]\n    }\n  ]\n}\n";
}
