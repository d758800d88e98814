// JUnit XML, the test table every CI server shows: one testsuite per module,
// one testcase per check, in the form the common readers take (a failure,
// a skip or plain output in each case, the counts and times on each suite).
#pragma once

#include <string>
#include <vector>

struct JUnitCase {
    enum class Result { passed, failed, skipped };
    std::string name;
    Result result = Result::passed;
    std::string failureType;  // failed: what kind of failure ("failure", "warning")
    std::string message;      // failed, skipped: the reason, one line
    std::string details;      // failed: the full account, any number of lines
    std::string output;       // what the case printed beside its result (its system-out)
    double seconds = 0;
};

struct JUnitSuite {
    std::string name;
    std::string timestamp;  // when it started, local time: 2024-05-01T09:30:00
    double seconds = 0;
    std::vector<JUnitCase> cases;
};

// The whole document, in UTF-8. Text that is not well-formed UTF-8, and
// characters XML cannot hold, arrive as U+FFFD, so any reader takes the file.
std::string junitDocument(const std::vector<JUnitSuite>& suites);
