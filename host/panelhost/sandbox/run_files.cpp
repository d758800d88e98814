#include "run_files.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

#include "../commands.h"
#include "common/file_paths.h"
#include "native_files.h"
#include "preview/panel_layout.h"
#include "preview/scenario_file.h"

namespace {

// What is there: 0 nothing (or a dangling link), 'f' a file, 'd' a folder, 'l' a link, '?' anything else.
char kindAt(const std::string& path) {
    struct stat status = {};
    if (lstat(path.c_str(), &status) != 0) return 0;
    if (S_ISLNK(status.st_mode)) return 'l';
    if (S_ISDIR(status.st_mode)) return 'd';
    if (S_ISREG(status.st_mode)) return 'f';
    return '?';
}

std::string folderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool endsWithGau(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".gau";
}

class Rules {
public:
    Rules(RunFiles& files, const RunPlaces& places) : files_(files), places_(places) {}

    void add(const std::string& path, Access access) {
        if (!path.empty()) files_.rules.push_back({path, access});
    }

    // `modules` is --modules as given, or null.
    void readInput(const std::string& given, FileUse use, const std::string* modules) {
        const std::string path = linuxPath(given, places_);
        if (path.empty()) return;
        // A link is followed by Windows as by Linux: the rule is on what it reaches.
        add(path, Access::read);
        const bool scenario = use == FileUse::readsScenario;
        if (!scenario && (use != FileUse::readsModuleOrPanel || endsWithGau(path))) {
            if (use == FileUse::readsModuleOrPanel && watchesModules()) add(folderOfPath(path), Access::read);
            return;
        }
        // What it names, read through panelhost's own readers; a file they
        // refuse panelhost will refuse too, before any gauge runs.
        const std::string modulesFolder = modules ? *modules : folderOf(given);
        readFilesFrom(&places_);
        try {
            const PanelLayout layout = scenario ? readScenarioFile(given, modulesFolder).layout
                                                : readPanelFile(given, modulesFolder);
            for (const PanelGaugeEntry& gauge : layout.gauges) {
                const std::string module = linuxPath(gauge.modulePath, places_);
                add(module, Access::read);
                if (watchesModules()) add(folderOfPath(module), Access::read);
            }
        } catch (...) {
        }
        for (const std::string& file : filesRead()) add(file, Access::read);
        readFilesFrom(nullptr);
    }

    void writeOutput(const std::string& given, FileUse use) {
        const std::string path = linuxPath(given, places_);
        if (path.empty()) return;
        const char kind = kindAt(path);
        if (use == FileUse::writesFile) {
            // Anything else there (a link, a folder) panelhost refuses in its own words.
            if (kind == 'f') add(path, Access::writeFile);
            if (kind == 0 && kindAt(folderOfPath(path)) == 'd') {
                files_.newFiles.push_back(path);
                add(path, Access::writeFile);
            }
        } else {
            if (kind == 'd') add(path, Access::write);
            if (kind != 0) return;
            // panelhost makes the folders on the way as well: made first here, outermost first.
            std::vector<std::string> missing{path};
            while (kindAt(folderOfPath(missing.back())) == 0 && folderOfPath(missing.back()) != missing.back())
                missing.push_back(folderOfPath(missing.back()));
            if (kindAt(folderOfPath(missing.back())) != 'd') return;
            files_.newFolders.insert(files_.newFolders.end(), missing.rbegin(), missing.rend());
            add(path, Access::write);
        }
    }

private:
    // live loads a module again when its file is replaced, by a file the rule on the old one does not reach.
    bool watchesModules() const { return files_.command == "live"; }

    RunFiles& files_;
    const RunPlaces& places_;
};

void addSystemRules(Rules& rules, RunFiles& files, const RunPlaces& places) {
    const std::string& command = files.command;
    // The system's own folders and Wine's installation: read, and run what is there.
    for (const char* folder : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt"})
        rules.add(folder, Access::run);
    for (const char* folder : {"/etc", "/proc", "/sys"}) rules.add(folder, Access::read);
    // /dev/full: ALSA's null device, which the sound capture writes through.
    for (const char* device : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"})
        rules.add(device, Access::device);
    rules.add("/dev/shm", Access::write);
    rules.add("/dev", Access::list);
    rules.add("/var/cache/fontconfig", Access::read);
    // Wine opens the folder it is started in, to be the program's current
    // folder; the names in it show, what the files hold does not.
    rules.add(places.workingFolder, Access::list);
    rules.add(places.build, Access::read);
    rules.add(places.prefix, Access::write);
    rules.add(places.privateTemp, Access::write);
    if (!places.soundCapture.empty()) rules.add(folderOfPath(places.soundCapture), Access::write);
    // live on a desktop: its window on the display, its sound on the machine's card.
    if (command == "live" && !places.display.empty()) {
        rules.add("/tmp/.X11-unix", Access::read);
        rules.add(places.xauthority, Access::read);
        rules.add("/dev/snd", Access::device);
        files.displaySockets = true;
    }
}

}  // namespace

std::string linuxPath(const std::string& windowsPath, const RunPlaces& places) {
    std::string path = windowsPath;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.size() >= 2 && path[1] == ':') {
        const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
        std::string rest = path.substr(2);
        if (rest.empty() || rest[0] != '/') return "";  // relative to a drive's own folder: not followed
        if (drive == 'z') return rest;
        if (drive == 'c') return places.prefix + "/drive_c" + rest;
        return "";
    }
    if (path.empty()) return "";
    if (path[0] == '/') return path;
    return places.workingFolder + "/" + path;
}

RunFiles runFiles(const std::vector<std::string>& arguments, const RunPlaces& places) {
    RunFiles files;
    Rules rules(files, places);
    const PanelhostCommand* command = nullptr;
    if (!arguments.empty())
        for (const PanelhostCommand& known : panelhostCommands())
            if (arguments[0] == known.spec.name) command = &known;
    if (command) files.command = command->spec.name;
    addSystemRules(rules, files, places);
    if (!command) return files;

    std::vector<char*> words;
    for (size_t i = 1; i < arguments.size(); ++i) words.push_back(const_cast<char*>(arguments[i].c_str()));
    ParsedArguments parsed;
    std::string error;
    // A line the command will refuse runs with the system's rules alone: it names no file to read.
    if (!parseArguments(static_cast<int>(words.size()), words.data(), command->spec.options, &parsed, &error))
        return files;
    files.runsGauges = command->spec.runsGauges && !parsed.help;
    files.noSandbox = parsed.has("--no-sandbox");
    const std::string* modules = parsed.value("--modules");
    if (files.command == "run" && parsed.has("--approve") && !parsed.operands.empty())
        files.approvedScenario = linuxPath(parsed.operands[0], places);
    for (const std::string& operand : parsed.operands) rules.readInput(operand, command->spec.operandUse, modules);
    for (const OptionSpec& option : command->spec.options) {
        if (option.use == FileUse::none) continue;
        std::vector<std::string> values = parsed.values(option.name);
        if (values.empty() && *option.besideOperandStem && !parsed.operands.empty())
            values.push_back(operandStemDefault(parsed.operands[0], option));
        if (values.empty() && *option.defaultPath) values.push_back(option.defaultPath);
        for (const std::string& value : values) {
            if (option.use == FileUse::writesFile || option.use == FileUse::writesFolder)
                rules.writeOutput(value, option.use);
            else
                rules.readInput(value, option.use, modules);
        }
    }
    return files;
}

std::string describeRules(const std::vector<LandlockRule>& rules) {
    std::string text;
    for (const LandlockRule& rule : rules) {
        const char* word = "read";
        switch (rule.access) {
            case Access::read: word = "read"; break;
            case Access::list: word = "list"; break;
            case Access::run: word = "read and run"; break;
            case Access::write: word = "read and write"; break;
            case Access::device: word = "use the device"; break;
            case Access::writeFile: word = "write the file"; break;
        }
        text += std::string(word) + " " + rule.path + "\n";
    }
    return text;
}
