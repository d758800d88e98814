// What one panelhost command may touch, read from its command line through
// the command table (each option's and operand's FileUse): the rule set the
// sandbox confines its Wine session to.
#pragma once

#include <string>
#include <vector>

#include "landlock.h"

struct RunPlaces {
    std::string workingFolder;  // where the command was started, absolute
    std::string prefix;         // the Wine prefix, absolute
    std::string build;          // the project's build (panelhost.exe under host/)
    std::string privateTemp;    // the run's own temporary folder, the Wine server's among it
    std::string soundCapture;   // PANELHOST_SOUND_CAPTURE, or ""
    std::string display;        // DISPLAY when the window is shown, or ""
    std::string xauthority;     // the display's cookie file, or ""
};

struct RunFiles {
    std::string command;  // "check", or "" when the line names no command of the table
    bool runsGauges = false;  // a command that runs gauges, on a line it will take
    bool noSandbox = false;
    bool displaySockets = false;  // live on a display: the X server's abstract socket
    std::vector<LandlockRule> rules;
    // Outputs that are not there yet: made before the run (a rule needs a
    // path that exists), removed after it when still empty.
    std::vector<std::string> newFiles, newFolders;
    // run --approve: the scenario the sandbox puts the approved copy in place of.
    std::string approvedScenario;
};

// `arguments` are panelhost.exe's: the command's name first. A path the
// command names as Windows writes it (Z:\..., C:\..., relative) is taken as
// Linux sees it; one on another drive is left out.
RunFiles runFiles(const std::vector<std::string>& arguments, const RunPlaces& places);

// A path as Wine's Z: and C: drives show it, relative to the working folder; "" for another drive.
std::string linuxPath(const std::string& windowsPath, const RunPlaces& places);

// The rules in words, a line each ("read /usr", "write /tmp/x"), for --print-rules.
std::string describeRules(const std::vector<LandlockRule>& rules);
