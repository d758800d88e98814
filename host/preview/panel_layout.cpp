/*
 * Turns the lines of a panel file, or a single module path, into the ordered list of gauges to
 * load and their places. Lines are taken top to bottom while the current section is remembered,
 * and a gauge line in the right section is split into module, gauge and corner. The first line
 * that breaks a rule throws, so a caller gets a complete layout or none.
 */
#include "panel_layout.h"

#include "command_error.h"
#include "common/file_paths.h"
#include "common/input_in_use.h"
#include "common/input_limits.h"
#include "common/text_fields.h"
#include "input_text.h"
#include "picture.h"

namespace {

const std::string gaugeLineForm = "`gaugeNN=Module!Gauge, x, y` (a module file without .gau, a gauge name, whole numbers)";
const std::string placeForm = "`gaugeNN=Module!Gauge, x, y` with x and y from 0 to " +
                              std::to_string(maximumPictureSide - 1) + " (a panel is at most " +
                              std::to_string(maximumPictureSide) + " x " + std::to_string(maximumPictureSide) +
                              " pixels)";

const std::string moduleNameForm =
    "a module's file name without .gau before the `!`, no folder or path: a panel's modules are all in its modules folder";

// Needs the five letters in any case and at least one digit after them: `Gauge07` passes, `gauge`
// and `gauge1a` do not. The number itself is not used: gauges keep the order of their lines.
bool isGaugeKey(const std::string& key) {
    if (key.size() < 6 || lowerCase(key.substr(0, 5)) != "gauge") return false;
    for (size_t i = 5; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9') return false;
    return true;
}

PanelGaugeEntry parseGaugeValue(const std::string& value, const std::string& file, int line,
                                const std::string& modulesFolder, const std::string& wholeLine) {
    // Its names become a path and a gauge's name, which a NUL would cut short.
    if (wholeLine.find('\0') != std::string::npos) failAtLine(file, line, "a gauge line without NUL bytes", wholeLine);
    const std::vector<std::string> fields = splitAndTrim(value, ',');
    const size_t bang = fields.empty() ? std::string::npos : fields[0].find('!');
    PanelGaugeEntry entry;
    // For `Quillet!Tavrin, 150, 10` there are three fields and the `!` is at 7. The count is
    // tested first, so the later fields are read only when they exist. An empty gauge name is
    // refused because in an entry it would mean the module's first gauge.
    if (fields.size() != 3 || bang == std::string::npos || bang == 0 || bang + 1 == fields[0].size() ||
        !parseWholeNumber(fields[1], &entry.x) || !parseWholeNumber(fields[2], &entry.y))
        failAtLine(file, line, gaugeLineForm, wholeLine);
    // Only the corner can be checked here, since the gauge's size is not known until its module is
    // loaded.
    if (entry.x < 0 || entry.y < 0 || entry.x >= maximumPictureSide || entry.y >= maximumPictureSide)
        failAtLine(file, line, placeForm, wholeLine);
    const std::string moduleName = fields[0].substr(0, bang);
    // The host's panel names a module of its gauges folder, never a path: a
    // panel passed around must not load a file from anywhere else.
    if (moduleName.find_first_of("/\\:") != std::string::npos || moduleName == "." || moduleName == "..")
        failAtLine(file, line, moduleNameForm, wholeLine);
    entry.modulePath = resolvePath(modulesFolder, moduleName + ".gau");
    entry.lookedUp = true;
    entry.modulesFolder = modulesFolder;
    // The split is at the first `!`, so a further one stays in the gauge's name.
    entry.gaugeName = fields[0].substr(bang + 1);
    entry.namedAt = file + ":" + std::to_string(line);
    return entry;
}

}  // namespace

bool isPanelFileName(const std::string& path) { return endsWithIgnoringCase(path, ".cfg"); }

PanelLayout readPanelFile(const std::string& path, const std::string& modulesFolder) {
    InputInUse reading("the panel file " + path);
    return readPanelLines(readInputLines(path, panelFileLimit, "the panel file"), path, modulesFolder);
}

PanelLayout readPanelLines(const std::vector<std::string>& lines, const std::string& path,
                           const std::string& modulesFolder) {
    PanelLayout layout;
    std::string section;
    bool sawWindow = false;
    for (int line = 1; line <= static_cast<int>(lines.size()); ++line) {
        const std::string trimmed = trim(lines[line - 1]);
        // Comments are recognised only at the start of a line; after a value they would be read as
        // part of it.
        if (trimmed.empty() || trimmed.rfind("//", 0) == 0 || trimmed[0] == ';') continue;
        if (trimmed.front() == '[') {
            // A lone `[` fails here too, so the substr below always has both brackets to strip.
            if (trimmed.back() != ']') failAtLine(path, line, "a section name in brackets, like `[Window00]`", trimmed);
            section = lowerCase(trim(trimmed.substr(1, trimmed.size() - 2)));
            if (section == "window00") sawWindow = true;
            continue;
        }
        const size_t equals = trimmed.find('=');
        // Comes before the section test, so a line without `=` is refused even in a section that
        // is otherwise passed over.
        if (equals == std::string::npos) failAtLine(path, line, "`key=value` or a `[Section]`", trimmed);
        // Keys above the first section header are skipped as well, as the section is still empty
        // there.
        if (section != "window00") continue;
        const std::string key = trim(trimmed.substr(0, equals));
        if (!isGaugeKey(key)) continue;
        // Tested before the entry is added, so the list never grows past the limit.
        if (static_cast<int>(layout.gauges.size()) == mostPanelGauges)
            failAtLine(path, line, "at most " + std::to_string(mostPanelGauges) + " gauges on a panel", trimmed);
        PanelGaugeEntry entry = parseGaugeValue(trimmed.substr(equals + 1), path, line, modulesFolder, trimmed);
        // A module's records are static: loaded once, it can show only one gauge.
        for (const PanelGaugeEntry& earlier : layout.gauges)
            if (lowerCase(earlier.modulePath) == lowerCase(entry.modulePath))
                failCommand(exitBadInputFile, entry.namedAt + ": " + fileNameOf(entry.modulePath) +
                                                  " is already on the panel (" + earlier.namedAt +
                                                  "); a module's records exist once, so it shows one gauge");
        // Paths were compared in lower case, as Windows file names ignore case: `Brenlow` and
        // `BRENLOW` count as one module.
        layout.gauges.push_back(entry);
    }
    // Concerns the file as a whole, so the message carries no line number. Past this point the
    // layout holds at least one gauge.
    if (!sawWindow || layout.gauges.empty())
        failCommand(exitBadInputFile, path + ": no gauges: expected a [Window00] section with lines like " +
                                          "`gauge00=Brenlow!Brenlow, 10, 10`");
    return layout;
}

// The path is taken as given, so lookedUp stays false and modulesFolder empty, and the path also
// serves as the place named in messages.
PanelLayout singleGaugeLayout(const std::string& modulePath, const std::string& gaugeName) {
    PanelLayout layout;
    PanelGaugeEntry entry;
    entry.modulePath = modulePath;
    entry.gaugeName = gaugeName;
    entry.namedAt = modulePath;
    layout.gauges.push_back(entry);
    return layout;
}
