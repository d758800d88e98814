// panelhost check run on fixture modules with one fault each: the run fails,
// the check that owns the fault fails and says what the fault is, and the
// checks that have nothing to do with it still pass.
//
//   checker_tests PANELHOST.exe FIXTURE_DIR
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

namespace {

std::string panelhost, fixtures;

struct CheckRun {
    DWORD exitCode = 0;
    std::string output;
    // The line of one check, or "" when the run printed none.
    std::string line(const std::string& check) const {
        const std::regex pattern("^  \\S+ +" + check + " [^\\n]*", std::regex::multiline);
        std::smatch found;
        return std::regex_search(output, found, pattern) ? found.str() : "";
    }
};

CheckRun runCheckOn(const std::string& path, const std::string& options) {
    CheckRun run;
    std::string command = "\"" + panelhost + "\" check " + options + " \"" + path + "\"";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return run;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        run.exitCode = 0xDEADBEEF;
        run.output = "could not start: " + command;
        CloseHandle(read);
        CloseHandle(write);
        return run;
    }
    CloseHandle(write);
    char chunk[4096];
    DWORD got;
    while (ReadFile(read, chunk, sizeof chunk, &got, nullptr) && got) run.output.append(chunk, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read);
    return run;
}

CheckRun runCheck(const std::string& fixture, const std::string& options) {
    return runCheckOn(fixtures + "/" + fixture + ".gau", options);
}

struct FaultCase {
    const char* fixture;
    const char* options;
    const char* failingCheck;
    const char* saying;  // a regular expression the failing line must match
};

class CheckerCatchesFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CheckerCatchesFault, FailsTheCheckThatOwnsItAndSaysWhy) {
    const FaultCase& fault = GetParam();
    const CheckRun run = runCheck(fault.fixture, fault.options);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    const std::string line = run.line(fault.failingCheck);
    ASSERT_FALSE(line.empty()) << "no line for " << fault.failingCheck << " in:\n" << run.output;
    EXPECT_EQ(line.compare(0, 6, "  FAIL"), 0) << line;
    EXPECT_TRUE(std::regex_search(line, std::regex(fault.saying))) << "expected /" << fault.saying << "/ in:\n" << line;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckerCatchesFault,
    testing::Values(
        FaultCase{"ThirdExport", "--only file", "file\\.exports", "exports Version, which a gauge module does not"},
        FaultCase{"OverrunningCallback", "--only values", "values\\.text-callbacks",
                  "given .*wrote \\d+ characters, where the element's maximum is 3"},
        FaultCase{"CrashingCallback", "--only values.text-callbacks", "values\\.text-callbacks",
                  "the text callback of text element 1 of gauge Fixture, given -?NaN.* crashed: "},
        FaultCase{"HangingCallback", "--only values.text-callbacks --timeout 5", "values\\.text-callbacks",
                  "no answer within 5 s: the text callback of text element 1 of gauge Fixture, given -?NaN"},
        FaultCase{"X87LeftChanged", "--only fpu.state-handed-back", "fpu\\.state-handed-back",
                  "onInitialise of gauge Fixture: the x87 control word 0x[0-9A-F]{4} became 0x007F"},
        FaultCase{"LeakingHandles", "--only lifecycle.initialise-kill", "lifecycle\\.initialise-kill",
                  "handles \\+(\\d{4,})"},
        FaultCase{"LeakingMemory", "--only lifecycle.initialise-kill", "lifecycle\\.initialise-kill",
                  "committed \\+\\d{5,} KB"},
        FaultCase{"AllocatingCallback", "--only runtime.allocations", "runtime\\.allocations",
                  "called an allocator in its update passes: .*HeapAlloc \\d+"},
        FaultCase{"LeakingSoundDevice", "--only sound.released", "sound\\.released",
                  "leave DirectSound devices behind: 1 alive after the first onKill, 10 after the tenth"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.fixture); });

// The control passes everything, so each fault above is the fixture's own.
TEST(Checker, PassesTheWellBehavedFixture) {
    const CheckRun run = runCheck("WellBehaved", "");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\n(\\d+) checks: \\1 passed, 0 with warnings, 0 failed")))
        << run.output;
}

// A crash ends one check's child, not the run: every later check still reports.
TEST(Checker, GoesOnAfterACrash) {
    const CheckRun control = runCheck("WellBehaved", "");
    const CheckRun crashing = runCheck("CrashingCallback", "");
    EXPECT_EQ(crashing.exitCode, 1u) << crashing.output;
    std::smatch total;
    ASSERT_TRUE(std::regex_search(control.output, total, std::regex("\\n(\\d+) checks:"))) << control.output;
    EXPECT_TRUE(std::regex_search(crashing.output, std::regex("\\n" + total[1].str() + " checks: .* [1-9]\\d* failed")))
        << crashing.output;
    for (const char* unaffected : {"file\\.exports", "records\\.elements", "lifecycle\\.normal-order", "mouse\\.handlers"})
        EXPECT_EQ(crashing.line(unaffected).compare(0, 6, "  pass"), 0) << crashing.output;
}

// A script tells "could not check" (2) from "checked and found faults" (1).
TEST(Checker, TellsAMissingFileFromABrokenOne) {
    const CheckRun missing = runCheckOn(fixtures + "/NoSuchModule.gau", "");
    EXPECT_EQ(missing.exitCode, 2u) << missing.output;
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos) << missing.output;

    const std::string notAModule = fixtures + "/NotAModule.gau";
    std::FILE* file = std::fopen(notAModule.c_str(), "wb");
    ASSERT_NE(file, nullptr) << notAModule;
    std::fputs("a text file, not a module\n", file);
    std::fclose(file);
    const CheckRun broken = runCheckOn(notAModule, "--only file.format,records.linkage,lifecycle.normal-order");
    EXPECT_EQ(broken.exitCode, 1u) << broken.output;
    EXPECT_TRUE(std::regex_search(broken.line("file\\.format"), std::regex("FAIL .*no MZ header"))) << broken.output;
    EXPECT_TRUE(std::regex_search(broken.line("records\\.linkage"), std::regex("FAIL .*would not load"))) << broken.output;
    EXPECT_TRUE(std::regex_search(broken.line("lifecycle\\.normal-order"), std::regex("FAIL .*cannot load")))
        << broken.output;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PANELHOST.exe FIXTURE_DIR [gtest options]\n", argv[0]);
        return 2;
    }
    panelhost = argv[1];
    fixtures = argv[2];
    return RUN_ALL_TESTS();
}
