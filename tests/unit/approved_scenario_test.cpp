// The sandbox's side of run --approve: the approved copy a confined run wrote
// is put in the scenario's place only when it differs in expectation lines
// alone and the scenario is as the run found it; otherwise nothing changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "panelhost/sandbox/approved_scenario.h"

namespace {

// The folder is made on the first call and its name kept in a static, so all tests in the process
// share it. Each test therefore uses file names of its own.
std::string folder() {
    static std::string made;
    if (made.empty()) {
        // mkdtemp writes the unique suffix over the X's, so the template must be a writable array,
        // not a string literal.
        char name[] = "/tmp/approved-scenario-test.XXXXXX";
        made = mkdtemp(name);
    }
    return made;
}

void write(const std::string& path, const std::string& bytes) {
    // Truncating matters where a name is reused: a shorter text must not keep the tail of a longer
    // one.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// An unreadable file yields a marker rather than an empty string, so it cannot pass for an empty
// file.
std::string read(const std::string& path) {
    std::string bytes;
    return readWholeFile(path, &bytes) ? bytes : "(not a file)";
}

const char before[] = "gauge Q.gau\r\n# a comment\r\nset 318 2816\r\n  expect Tavrin 1 text \" 99\"\r\n";

}  // namespace

TEST(ApprovedScenario, TakesAChangeOfExpectationsAndKeepsTheFilesMode) {
    const std::string scenario = folder() + "/kept.txt", copy = folder() + "/kept.copy";
    write(scenario, before);
    // A new file under the common umask 022 would get 0644, so 0640 shows that the mode was
    // carried over.
    chmod(scenario.c_str(), 0640);
    const std::string approved = "gauge Q.gau\r\n# a comment\r\nset 318 2816\r\n  expect Tavrin 1 text \" 14\"\r\n";
    write(copy, approved);
    // An empty result means the copy was put in place; a refusal returns its reason.
    EXPECT_EQ(putApprovedScenarioInPlace(scenario, before, copy), "");
    EXPECT_EQ(read(scenario), approved);
    struct stat status = {};
    ASSERT_EQ(stat(scenario.c_str(), &status), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ApprovedScenario, RefusesAnythingElseAndLeavesTheScenarioAsItWas) {
    // The first four cases leave the scenario equal to `before`, so only the copy can cause the
    // refusal. The last has an acceptable copy and a changed scenario.
    const struct {
        const char* what;
        std::string copy;     // what the run left as its approved copy
        std::string onDisk;   // the scenario when the run has ended
        const char* why;
    } cases[] = {
        {"a step line changed", "gauge Evil.gau\r\n# a comment\r\nset 318 2816\r\n  expect Tavrin 1 text \" 14\"\r\n",
         before, "differs from the scenario in more than its expectations"},
        {"a comment made an expectation", "gauge Q.gau\r\nexpect Tavrin 1 hidden\r\nset 318 2816\r\n  expect Tavrin 1 text \" 99\"\r\n",
         before, "differs from the scenario in more than its expectations"},
        {"a line added", std::string(before) + "set 1 1\r\n", before,
         "differs from the scenario in more than its expectations"},
        {"an expectation made a step", "gauge Q.gau\r\n# a comment\r\nset 318 2816\r\n  passes 9\r\n", before,
         "differs from the scenario in more than its expectations"},
        {"the scenario changed during the run", "gauge Q.gau\r\n# a comment\r\nset 318 2816\r\n  expect Tavrin 1 text \" 14\"\r\n",
         "gauge Q.gau\r\n# edited meanwhile\r\n", "the scenario changed while it ran"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scenario = folder() + "/refused.txt", copy = folder() + "/refused.copy";
        write(scenario, c.onDisk);
        write(copy, c.copy);
        const std::string why = putApprovedScenarioInPlace(scenario, before, copy);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(read(scenario), c.onDisk);
    }
}

// Copy and scenario text equal `before` throughout, so the links are the only ground for refusal.
TEST(ApprovedScenario, FollowsNoLink) {
    const std::string target = folder() + "/target.txt", scenario = folder() + "/link.txt",
                      copy = folder() + "/link.copy", copyLink = folder() + "/copy-link";
    write(target, before);
    // symlink fails if the name exists, as it does when the test is repeated in one process. On a
    // first run unlink finds nothing, which is harmless.
    unlink(scenario.c_str());
    ASSERT_EQ(symlink(target.c_str(), scenario.c_str()), 0);
    write(copy, before);
    EXPECT_NE(putApprovedScenarioInPlace(scenario, before, copy), "");
    EXPECT_EQ(read(target), before);
    // An approved copy that is a link is not read through either.
    write(scenario + ".plain", before);
    unlink(copyLink.c_str());
    ASSERT_EQ(symlink(copy.c_str(), copyLink.c_str()), 0);
    EXPECT_NE(putApprovedScenarioInPlace(scenario + ".plain", before, copyLink), "");
    EXPECT_EQ(read(scenario + ".plain"), before);
}
