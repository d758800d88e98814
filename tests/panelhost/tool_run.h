// Running the built panelhost as the user would, in a child process, with its
// output and exit code kept for the test to look at.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;
    std::string out;  // what it printed on stdout
    std::string err;  // and on stderr
};

// Where the built files and a scratch folder are, from the test program's arguments.
struct ToolPaths {
    std::string panelhost;
    std::string brenlow;
    std::string quillet;
    std::string notAGauge;  // a Windows module without Linkage and ImportTable
    std::string scenarios;  // this folder's scenario and panel files
    std::string scratch;
    std::string crashing;   // a gauge whose text callback writes through null when given NaN
    std::string hanging;    // a gauge whose text callback never returns when given NaN
    std::string corruptedDescriptor;  // a module whose Linkage names a descriptor outside it
    std::string crashingAtStart;      // a gauge that crashes in onInitialise
    std::string sleepingCallback;     // a gauge whose text callback sleeps for ever when given NaN
    std::string spoilingTextPointer;  // a gauge that writes its text, then a bad address into its buffer field
    std::string unreadableRecords;    // a gauge that makes its own records unreadable in onDraw
};
const ToolPaths& toolPaths();
void setToolPaths(const ToolPaths& paths);

// Runs panelhost with these arguments (UTF-8) and waits for it; `input`,
// when given, is its standard input (else it shares the test's).
ToolRun runPanelhost(const std::vector<std::string>& arguments, const std::string& input = std::string());
// What a Windows program printed, its line ends made "\n"; and its last line, without one.
std::string withUnixLineEnds(const std::string& printed);
std::string lastLine(const std::string& printed);
// The line preview and run end with, pointing to the rules only check holds a gauge to.
constexpr char pointsToCheck[] =
    "Not checked here: calling convention, floating-point state, objects and handles left behind, hostile values; "
    "run panelhost check.";

// How long the last runPanelhost took, in seconds.
double lastRunSeconds();

// A fresh, empty folder under the scratch folder.
std::string freshFolder(const std::string& name);
// Paths are UTF-8. Writes a text file (for scenarios and panels made by a test) and returns its path.
std::string writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);
bool fileExists(const std::string& path);
// The folder part of a path.
std::string folderOf(const std::string& path);
