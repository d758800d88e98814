// SARIF 2.1.0, the static-analysis log that code-scanning views read: one
// run of panelhost, each check a rule with its advice, each finding that is
// not a pass a result at the module it is about.
#pragma once

#include <string>
#include <vector>

struct SarifRule {
    std::string id;           // the check's name, "runtime.window-objects"
    std::string description;  // what it checks, one sentence
    std::string mend;         // what to do about its findings, and where
};

struct SarifResult {
    std::string ruleId;
    bool error = true;        // a failure; false for a warning
    std::string message;      // what was found, in the words of the check's line
    std::string cause;        // the fault behind it, in words that do not change from run to run; "" for none
    std::string mend;         // what to do about this finding
    std::string modulePath;   // as given on the command line
    int times = 1;
};

struct SarifLog {
    std::string toolVersion;
    std::string currentFolder;  // where relative module paths count from, a Windows path
    std::vector<SarifRule> rules;
    std::vector<SarifResult> results;
};

// A path as a SARIF artifact URI: relative to `currentFolder` where it lies
// inside it (*relative set), else an absolute file: URI. Windows separators
// become '/', and what a URI cannot hold is percent-encoded.
std::string sarifUri(const std::string& path, const std::string& currentFolder, bool* relative);

// The whole log, in UTF-8; text that is not well-formed UTF-8 arrives as U+FFFD.
std::string sarifDocument(const SarifLog& log);
