// What panelhost writes never costs the user a file: an out folder keeps
// every file panelhost did not write there, no output lands on one of the
// command's own inputs, and --record replaces only a recording unless told.
// The links, and two runs at once, are in out_folder_links_test.sh: they need
// Linux's own symbolic links and a run in the background.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "tool_run.h"

namespace {

constexpr int ok = 0, usageError = 2;
constexpr char userText[] = "a file of the user's\n";

bool soundCaptured() { return GetEnvironmentVariableW(L"PANELHOST_SOUND_CAPTURE", nullptr, 0) != 0; }

std::string copyOf(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(pathFromUtf8(from), pathFromUtf8(to), std::filesystem::copy_options::overwrite_existing);
    return to;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(pathFromUtf8(folder), error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(utf8FromPath(entry->path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutFolder, KeepsEveryFileItDidNotWrite) {
    struct Row {
        const char* file;  // the user's, alone in the out folder
        bool refused;      // the run would write a file of that name
    };
    const Row rows[] = {
        {"01-beach.png", true}, {"report.html", true}, {"trace.txt", true},
        {"sound.wav", soundCaptured()},  // written only when the sound is captured
        {"99-x.PNG", false},             // a snapshot's form, but no snapshot of this run
        {"02-X.PNG", true},              // Windows names are one whatever their case
        {"notes.txt", false},
    };
    const std::string folder = freshFolder("keeps-user-files");
    const std::string scenario = writeTextFile(
        folder + "/beach.txt", "gauge \"" + toolPaths().quillet + "\"\npasses 1\nsnapshot beach\nsnapshot x\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string out = folder + "/out-" + std::to_string(&row - rows);
        std::filesystem::create_directories(pathFromUtf8(out));
        writeTextFile(out + "/" + row.file, userText);
        const ToolRun run = runPanelhost({"run", scenario, "--unpaced", "--out", out});
        EXPECT_EQ(readTextFile(out + "/" + row.file), userText);
        if (row.refused) {
            EXPECT_EQ(run.exitCode, usageError) << run.out << run.err;
            EXPECT_NE(run.err.find(out + "/"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("is not a file panelhost wrote"), std::string::npos) << run.err;
            // Refused before anything was written: the folder holds the user's file alone.
            EXPECT_EQ(entriesOf(out), std::vector<std::string>{row.file});
        } else {
            EXPECT_EQ(run.exitCode, ok) << run.err;
            EXPECT_TRUE(fileExists(out + "/01-beach.png"));
        }
    }
}

TEST(OutFolder, ARecordOfItsOwnOutputsIsNeededToReplaceThem) {
    const std::string folder = freshFolder("forged-list");
    const std::string out = folder + "/out";
    std::filesystem::create_directories(pathFromUtf8(out));
    writeTextFile(folder + "/victim.txt", userText);
    writeTextFile(out + "/notes.txt", userText);
    const std::string scenario =
        writeTextFile(folder + "/one.txt", "gauge \"" + toolPaths().quillet + "\"\npasses 1\nsnapshot one\n");
    // A list that is not panelhost's, and one that names files outside the folder.
    writeTextFile(out + "/.panelhost-outputs", "trace.txt\nreport.html\n");
    writeTextFile(out + "/trace.txt", userText);
    ToolRun run = runPanelhost({"run", scenario, "--unpaced", "--out", out});
    EXPECT_EQ(run.exitCode, usageError) << run.err;
    EXPECT_NE(run.err.find(".panelhost-outputs is not a list panelhost wrote"), std::string::npos) << run.err;
    EXPECT_EQ(readTextFile(out + "/trace.txt"), userText);

    std::filesystem::remove(pathFromUtf8(out + "/trace.txt"));
    writeTextFile(out + "/.panelhost-outputs",
                  "# The files panelhost wrote into this folder in its latest run; the next run\n../victim.txt\n" +
                      folder + "/victim.txt\n.\n..\n");
    run = runPanelhost({"run", scenario, "--unpaced", "--out", out});
    EXPECT_EQ(run.exitCode, ok) << run.err;
    EXPECT_EQ(readTextFile(folder + "/victim.txt"), userText);
    EXPECT_EQ(readTextFile(out + "/notes.txt"), userText);
    EXPECT_TRUE(fileExists(out + "/01-one.png"));
}

TEST(OutFolder, NoOutputLandsOnAnInput) {
    const std::string folder = freshFolder("onto-inputs");
    const std::string module = copyOf(toolPaths().quillet, folder + "/Mine.gau");
    const std::string moduleBytes = readTextFile(module);
    // preview writes only a .png, and a module may have any name.
    const std::string pictureNamed = copyOf(toolPaths().quillet, folder + "/Face.png");
    const std::string scenarioText = "gauge Mine\npasses 1\nsnapshot s\n";
    const std::string scenario = writeTextFile(folder + "/s.txt", scenarioText);
    // A folder an earlier run wrote, whose list names trace.txt and 01-s.png;
    // then a scenario of those names is run into it.
    const std::string out = folder + "/out";
    ASSERT_EQ(runPanelhost({"run", scenario, "--unpaced", "--out", out}).exitCode, ok);
    const std::string traceScenario = writeTextFile(out + "/trace.txt", scenarioText);
    const std::string out2 = folder + "/out2";
    ASSERT_EQ(runPanelhost({"run", scenario, "--unpaced", "--out", out2}).exitCode, ok);
    const std::string snapshotScenario = writeTextFile(out2 + "/01-s.png", scenarioText);

    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;  // left as it was
        std::string words;
    };
    const Row rows[] = {
        {"check --junit onto its module", {"check", module, "--junit", module}, module, "is the module"},
        {"check --junit onto its module, spelt another way",
         {"check", module, "--junit", folder + "/../onto-inputs/./Mine.gau"}, module, "is the module"},
        {"live --record onto its module", {"live", module, "--record", module}, module, "is the module"},
        {"preview --out onto its module", {"preview", pictureNamed, "--out", pictureNamed}, pictureNamed,
         "is the module"},
        {"run --out onto its scenario", {"run", scenario, "--unpaced", "--out", scenario}, scenario,
         "is the scenario file"},
        {"run --out onto its module", {"run", scenario, "--unpaced", "--modules", folder, "--out", module}, module,
         "is the module"},
        {"the trace onto the scenario", {"run", traceScenario, "--unpaced", "--modules", folder, "--out", out},
         traceScenario, "trace.txt is the scenario file"},
        {"a snapshot onto the scenario", {"run", snapshotScenario, "--unpaced", "--modules", folder, "--out", out2},
         snapshotScenario, "01-s.png is the scenario file"},
        {"diff --out onto a build", {"diff", module, module, "--out", module}, module, "is the old build"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string before = readTextFile(row.input);
        const ToolRun run = runPanelhost(row.arguments, "quit\n");
        EXPECT_EQ(run.exitCode, usageError) << run.out << run.err;
        EXPECT_NE(run.err.find(row.words), std::string::npos) << run.err;
        EXPECT_EQ(readTextFile(row.input), before);
    }
    EXPECT_EQ(readTextFile(module), moduleBytes);
}

TEST(OutFolder, RecordReplacesOnlyARecordingUnlessTold) {
    const std::string folder = freshFolder("record-onto");
    const std::string mine = writeTextFile(folder + "/mine.txt", userText);
    struct Row {
        const char* what;
        std::vector<std::string> more;
        int exitCode;
        bool recorded;  // the file is a recording afterwards
    };
    const Row rows[] = {
        {"a file of the user's", {}, usageError, false},
        {"the same, told to replace it", {"--replace-record"}, ok, true},
        {"a recording of panelhost's", {}, ok, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> arguments{"live", toolPaths().quillet, "--record", mine};
        arguments.insert(arguments.end(), row.more.begin(), row.more.end());
        const ToolRun run = runPanelhost(arguments, "passes 1\nquit\n");
        EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
        const std::string text = readTextFile(mine);
        if (row.recorded) {
            EXPECT_EQ(text.rfind("# What a panelhost live session did and showed", 0), 0u) << text;
        } else {
            EXPECT_EQ(text, userText);
            EXPECT_NE(run.err.find("--record " + mine + " is a file panelhost did not record"), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("--replace-record"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
