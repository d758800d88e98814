// Which gauges a panel shows and where. A panel file is written in the host's
// own panel configuration style:
//
//   [Window00]
//   gauge00=Brenlow!Brenlow, 10, 10
//   gauge01=Quillet!Tavrin, 150, 10
//
// Each gauge line names a module file (without ".gau", and without a folder:
// it is looked up in the modules folder, never elsewhere), a gauge it holds and
// the gauge's top-left corner on the panel, from 0 to maximumPictureSide - 1,
// and the whole gauge must lie within maximumPictureSide. Comments start with // or ;.
// Only [Window00] is read; other sections and keys are the host's and are
// passed over.
#pragma once

#include <string>
#include <vector>

struct PanelGaugeEntry {
    std::string modulePath;
    std::string gaugeName;  // "" for the module's first gauge
    int x = 0;
    int y = 0;
    std::string namedAt;  // "panel.cfg:4", or the module path, for messages
    // The module was named, not given by its path, and looked up in this folder.
    bool lookedUp = false;
    std::string modulesFolder;
};

struct PanelLayout {
    std::vector<PanelGaugeEntry> gauges;
};

// True for a file name that is a panel file (".cfg") rather than a module.
bool isPanelFileName(const std::string& path);

// Reads a panel file; its module names are looked up in modulesFolder.
// Throws CommandError (exitBadInputFile) with file:line for a malformed line.
PanelLayout readPanelFile(const std::string& path, const std::string& modulesFolder);
// The same from the file's lines, as common/text_lines.h splits them; `path` names it in messages.
PanelLayout readPanelLines(const std::vector<std::string>& lines, const std::string& path,
                           const std::string& modulesFolder);

// A panel of one gauge at 0, 0.
PanelLayout singleGaugeLayout(const std::string& modulePath, const std::string& gaugeName);
