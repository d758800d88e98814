/*
 * Runs panelhost as a child process with its output streams sent to files in the scratch folder,
 * and reads those files back once it has ended. The paths must be set before the first run,
 * because both the program and the scratch folder come from them. The paths, the run counter and
 * the last duration are shared by all callers without a lock, so runs must not overlap on several
 * threads.
 */
#include "tool_run.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/command_line.h"
#include "common/launched_program.h"
#include "common/wide_text.h"

namespace {

ToolPaths paths;

double lastSeconds = 0;

// The TRUE in the security attributes lets a child process inherit the handle and use it as a
// standard stream. Writing replaces an older file of that name; reading needs the file to exist.
HANDLE inheritableFile(const std::string& path, bool forReading = false) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(wideFromUtf8(path).c_str(), forReading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ,
                       &inherit, forReading ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

const ToolPaths& toolPaths() { return paths; }
void setToolPaths(const ToolPaths& given) { paths = given; }

ToolRun runPanelhost(const std::vector<std::string>& arguments, const std::string& input) {
    static int runs = 0;
    // Each run gets its own number, run1.out then run2.out, so a later run in the same process
    // leaves earlier output in place.
    const std::string stem = paths.scratch + "/run" + std::to_string(++runs);
    std::vector<std::string> words = {paths.panelhost};
    words.insert(words.end(), arguments.begin(), arguments.end());

    HANDLE out = inheritableFile(stem + ".out");
    HANDLE err = inheritableFile(stem + ".err");
    // Null stands for "no input given" both at the start call and at the closing below.
    HANDLE in = input.empty() ? nullptr : inheritableFile(writeTextFile(stem + ".in", input), true);
    ToolRun run;
    const DWORD start = GetTickCount();
    // Started from inside Wine, panelhost runs outside the sandbox (which
    // confines what starts from Linux); said here, so what it prints is the command's own.
    SetEnvironmentVariableA("PANELHOST_SANDBOX", "unconfined");
    LaunchedProgram process;
    if (process.start(words, {in ? in : GetStdHandle(STD_INPUT_HANDLE), out, err})) {
        process.wait(-1);
        // The unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 is
        // 512 ms, or 0.512 s. A failed start leaves the previous run's duration in place.
        lastSeconds = (GetTickCount() - start) / 1000.0;
        run.exitCode = static_cast<int>(process.exitCode());
    } else {
        run.err = "could not start " + commandLine(words);
    }
    CloseHandle(out);
    CloseHandle(err);
    if (in) CloseHandle(in);
    run.out += readTextFile(stem + ".out");
    // Appended, so that a "could not start" message set above is kept.
    run.err += readTextFile(stem + ".err");
    return run;
}

std::string withUnixLineEnds(const std::string& printed) {
    std::string text;
    for (char c : printed)
        if (c != '\r') text += c;
    return text;
}

std::string lastLine(const std::string& printed) {
    std::string text = withUnixLineEnds(printed);
    // Just one line end is dropped: "a\r\nb\r\n" gives "b", but "a\n\n" gives an empty string.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t end = text.find_last_of('\n');
    return end == std::string::npos ? text : text.substr(end + 1);
}

double lastRunSeconds() { return lastSeconds; }

std::string freshFolder(const std::string& name) {
    const std::string folder = paths.scratch + "/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(pathFromUtf8(folder), ignored);
    std::filesystem::create_directories(pathFromUtf8(folder), ignored);
    return folder;
}

std::string writeTextFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned and opened by others. Binary mode keeps "\n" as written.
    std::ofstream(pathFromUtf8(path), std::ios::binary) << text;
    return path;
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(pathFromUtf8(path), ignored);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    // "a/b\\c.txt" gives "a/b", and a bare "c.txt" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
