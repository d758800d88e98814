// panelhost-sandbox: starts a panelhost command's whole Wine session (the
// Wine server included, which opens files for Windows programs) under a
// Landlock rule set made from the command line:
//
//   panelhost-sandbox [--print-rules] BUILD -- wine PROGRAM.exe COMMAND ARGS...
//
// WINEPREFIX names the prefix. A private TMPDIR gives the session a Wine
// server of its own, started inside the rule set; it is ended and the folder
// removed when the program has ended. Where Landlock cannot serve, or with
// --no-sandbox, it says so once and runs the program as it is.
// PANELHOST_PRETEND_NO_LANDLOCK=1 makes it act as on a kernel without Landlock.
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "approved_scenario.h"
#include "landlock.h"
#include "run_files.h"

namespace {

const char* const unconfined = "panelhost: the gauge runs unconfined, with all of this user's rights: ";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

[[noreturn]] void runAsItIs(char** program, const char* state) {
    setenv("PANELHOST_SANDBOX", state, 1);
    execvp(program[0], program);
    std::fprintf(stderr, "panelhost-sandbox: cannot start %s: %s\n", program[0], std::strerror(errno));
    _exit(127);
}

pid_t child = 0;
void passOn(int signal) {
    if (child > 0) kill(child, signal);
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// Runs a program to its end, quietly; its exit status, or -1.
int runQuietly(const std::vector<const char*>& program) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(program[0], const_cast<char**>(program.data()));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isEmptyFile(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    const bool printRules = at < argc && std::strcmp(argv[at], "--print-rules") == 0;
    if (printRules) ++at;
    if (argc - at < 4 || std::strcmp(argv[at + 1], "--") != 0) {
        std::fprintf(stderr, "usage: panelhost-sandbox [--print-rules] BUILD -- wine PROGRAM.exe [ARGS...]\n");
        return 2;
    }
    char** program = argv + at + 2;
    std::vector<std::string> arguments(argv + at + 4, argv + argc);

    RunPlaces places;
    places.workingFolder = absolute(".");
    places.build = absolute(argv[at]);
    places.prefix = absolute(environment("WINEPREFIX"));
    places.soundCapture = environment("PANELHOST_SOUND_CAPTURE");
    places.display = environment("DISPLAY");
    places.xauthority = environment("XAUTHORITY");
    if (places.xauthority.empty() && !environment("HOME").empty()) places.xauthority = environment("HOME") + "/.Xauthority";
    std::string temporaryRoot = environment("TMPDIR");
    if (temporaryRoot.empty()) temporaryRoot = "/tmp";
    places.privateTemp = temporaryRoot + "/panelhost-sandbox.XXXXXX";
    if (!printRules && !mkdtemp(&places.privateTemp[0])) {
        std::fprintf(stderr, "panelhost-sandbox: cannot make a temporary folder in %s: %s\n", temporaryRoot.c_str(),
                     std::strerror(errno));
        return 2;
    }

    const RunFiles files = runFiles(arguments, places);
    if (printRules) {
        std::fputs(describeRules(files.rules).c_str(), stdout);
        if (files.displaySockets) std::printf("reach the display's abstract socket\n");
        for (const std::string& file : files.newFiles) std::printf("made first: %s\n", file.c_str());
        for (const std::string& folder : files.newFolders) std::printf("made first: %s/\n", folder.c_str());
        return 0;
    }

    std::string why;
    int version = 0;
    if (files.noSandbox) {
        why = "--no-sandbox";
    } else if (environment("PANELHOST_PRETEND_NO_LANDLOCK") == "1") {
        why = "this kernel has no Landlock (PANELHOST_PRETEND_NO_LANDLOCK=1 pretends so)";
    } else {
        version = landlockVersion(&why);
    }
    if (version == 0) {
        rmdir(places.privateTemp.c_str());
        if (files.runsGauges) std::fprintf(stderr, "%s%s\n", unconfined, why.c_str());
        runAsItIs(program, "unconfined");
    }

    // Outputs that are not there yet are made now, for the rules to name them.
    std::vector<std::string> madeFiles, madeFolders;
    for (const std::string& file : files.newFiles) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            madeFiles.push_back(file);
        }
    }
    for (const std::string& folder : files.newFolders)
        if (mkdir(folder.c_str(), 0777) == 0) madeFolders.push_back(folder);

    // run --approve: the scenario as it was, and a file of the run's own for its approved copy.
    std::string scenarioBefore;
    const std::string approvedCopy = places.privateTemp + "/approved-scenario";
    const bool approves = !files.approvedScenario.empty() && readWholeFile(files.approvedScenario, &scenarioBefore);

    signal(SIGINT, passOn);
    signal(SIGTERM, passOn);
    signal(SIGHUP, passOn);
    child = fork();
    if (child == 0) {
        setenv("TMPDIR", places.privateTemp.c_str(), 1);
        if (approves) setenv("PANELHOST_APPROVED_INTO", ("Z:" + approvedCopy).c_str(), 1);
        if (!confineProcess(files.rules, version, files.displaySockets, &why)) {
            std::fprintf(stderr, "%s%s\n", unconfined, why.c_str());
            runAsItIs(program, "unconfined");
        }
        // The session's own processes (services.exe, explorer.exe and others)
        // start first, with none of the caller's files open: whoever waits for
        // the program's output to close (CTest, a pipe) waits for the program alone.
        runQuietly({program[0], "cmd", "/c", "exit", nullptr});
        runAsItIs(program, "confined");
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int approval = 0;
    struct stat copy = {};
    if (approves && child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && lstat(approvedCopy.c_str(), &copy) == 0) {
        const std::string why = putApprovedScenarioInPlace(files.approvedScenario, scenarioBefore, approvedCopy);
        if (!why.empty()) {
            std::fprintf(stderr, "panelhost run: --approve: %s, so %s was left as it was\n", why.c_str(),
                         files.approvedScenario.c_str());
            approval = 5;  // an output could not be written
        }
    }
    // The session's server and what it started end with the program, and
    // its folder goes with them, while the command's caller goes on.
    if (fork() == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
        const std::string temporary = "TMPDIR=" + places.privateTemp;
        putenv(const_cast<char*>(temporary.c_str()));
        runQuietly({"wineserver", "-k", nullptr});
        nftw(places.privateTemp.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        _exit(0);
    }
    for (const std::string& file : madeFiles)
        if (isEmptyFile(file)) unlink(file.c_str());
    // Innermost first, each only when still empty.
    for (auto folder = madeFolders.rbegin(); folder != madeFolders.rend(); ++folder) rmdir(folder->c_str());
    if (child < 0) return 2;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return approval ? approval : WEXITSTATUS(status);
}
