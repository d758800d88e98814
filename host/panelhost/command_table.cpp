#include <cstdio>
#include <cstring>

#include "bench/bench_command.h"
#include "check/check_options.h"
#include "commands.h"
#include "common/exit_code.h"
#include "diff/diff_command.h"
#include "live/live_command.h"
#include "preview/preview_command.h"
#include "preview/scenario_command.h"

namespace {

std::string number(int value) { return std::to_string(value); }

std::string controlWord(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(word));
    return text;
}

}  // namespace

const std::vector<PanelhostCommand>& panelhostCommands() {
    const PreviewOptions preview;
    const RunOptions run;
    const LiveOptions live;
    const DiffOptions diff;
    const CheckOptions check;
    const BenchOptions bench;
    static const std::vector<PanelhostCommand> commands = {
        {"preview",
         "usage: panelhost preview MODULE.gau|PANEL.cfg [--gauge NAME] [--set ID=VALUE ...]\n"
         "                         [--passes N] [--scale N] [--modules DIR] [--timeout SECONDS] --out FRAME.png\n"
         "  Installs and initialises the gauge (or every gauge of a panel file), runs the update passes,\n"
         "  draws one frame into a PNG file and prints what each text element shows.\n"
         "  Exit status: 0 ok, 1 a gauge broke a host rule, crashed or hung, 2 a command-line error,\n"
         "  3 a malformed panel file, 4 a module missing or not a module, 5 the picture could not be written.\n"
         "  --gauge NAME        the module's gauge to show (default: its first)\n"
         "  --set ID=VALUE      a simulator variable's value (repeatable; a variable not set reads 0)\n"
         "  --passes N          update passes before the frame (default " + number(preview.passes) + ")\n"
         "  --scale N           each pixel drawn N x N (1 to 16; the picture at most 4096 x 4096)\n"
         "  --modules DIR       where a panel file's modules are (default: the panel file's folder)\n"
         "  --timeout SECONDS   time one routine of a gauge may take before it counts as hung (default " +
             number(preview.routineTimeoutSeconds) + ")\n"
         "  --out FRAME.png     the picture\n",
         previewCommand},
        {"run",
         "usage: panelhost run SCENARIO.txt [--out DIR] [--modules DIR] [--unpaced] [--timeout SECONDS]\n"
         "  Runs a scenario's steps and writes its snapshots, trace.txt, sound.wav and report.html.\n"
         "  Exit status: 0 ok, 1 a gauge broke a host rule, crashed or hung, 2 a command-line error,\n"
         "  3 a malformed scenario or panel file, 4 a module missing or not a module, 5 an output could not\n"
         "  be written, 6 an expectation failed.\n"
         "  --out DIR           the output folder (default: SCENARIO-run); an earlier run's outputs there are replaced\n"
         "  --modules DIR       where the scenario's modules are (default: the scenario's folder)\n"
         "  --unpaced           never wait for the sound's clock\n"
         "  --timeout SECONDS   time one routine of a gauge may take before it counts as hung (default " +
             number(run.routineTimeoutSeconds) + ")\n",
         runCommand},
        {"live",
         "usage: panelhost live MODULE.gau|PANEL.cfg [--set ID=VALUE ...] [--rate N] [--scale N] [--modules DIR]\n"
         "                      [--record SCENARIO.txt]\n"
         "  Shows the gauges in a window, running N update passes a second (default " + number(live.passesPerSecond) +
             "), and reloads a module\n"
         "  when its file is replaced. Clicks go to the gauges; each variable they read can be edited.\n"
         "  Standard input takes scenario steps (set, click, passes, snapshot, note, wait, expect), name ID TEXT\n"
         "  and quit, one a line; closing the window or `quit` ends it.\n"
         "  Exit status: 0 ok, 2 a command-line error, 3 a malformed panel file, 4 a module missing or not a\n"
         "  module at the start, 5 the recording could not be written, 6 an expectation failed, 7 Windows\n"
         "  would not open the window.\n"
         "  --set ID=VALUE      a simulator variable's value to start with (any number of them)\n"
         "  --rate N            update passes a second, 1 to 1000 (default " + number(live.passesPerSecond) + ")\n"
         "  --scale N           each pixel drawn N x N, 1 to 16 (default " + number(live.scale) + ")\n"
         "  --modules DIR       where a panel file's modules are (default: its folder)\n"
         "  --record SCENARIO.txt  write the session as a scenario: every step, the passes between them,\n"
         "                      the events sent, and at each snapshot and the end what the panel showed;\n"
         "                      panelhost run replays it\n",
         liveCommand},
        {"diff",
         "usage: panelhost diff OLD NEW [--vary ID=FROM..TO[/STEP] ...] [--set ID=VALUE ...] [--passes N]\n"
         "                      [--out DIR] [--timeout SECONDS]\n"
         "  OLD and NEW are two builds of the same gauges: two modules (.gau) or two panel files (.cfg).\n"
         "  Runs both side by side through every combination of the varied values, the same passes for\n"
         "  each, and compares what every text element shows (text, colour, hidden), the events a click\n"
         "  on each mouse region sends and the sounds that start. Prints one line for each run of\n"
         "  neighbouring inputs that differ the same way, then \"N of M inputs differ\".\n"
         "  Exit status: 0 nothing differs, 1 a gauge broke a host rule, crashed or hung, 2 a command-line\n"
         "  error (or more than " + std::to_string(mostDiffInputs) + " combinations), 3 a malformed panel file, "
             "4 a module missing or not a\n"
         "  module, 5 the report could not be written, 6 an input differs.\n"
         "  --vary ID=FROM..TO[/STEP]  a variable taken through FROM, FROM + STEP, ... TO (STEP 1 unless\n"
         "                      given); several are nested, the first outermost\n"
         "  --set ID=VALUE      a variable's value throughout (a variable neither varied nor set reads 0)\n"
         "  --passes N          update passes for each input, 1 to 1000 (default " + number(diff.passes) + ")\n"
         "  --out DIR           a report.html there: each text element against each varied variable in\n"
         "                      both builds, and the two pictures at the first differences\n"
         "  --timeout SECONDS   time one routine of a gauge may take before it counts as hung (default " +
             number(diff.routineTimeoutSeconds) + ")\n",
         diffCommand},
        {"check",
         "usage: panelhost check [options] MODULE.gau|FOLDER ...\n"
         "  Runs every check on each gauge module (a folder: every .gau in it, in name order), prints\n"
         "  one line per check and a summary per module, and ends with \"N passed, M failed\" of the modules.\n"
         "  Exit status: 0 when no module failed, 1 when one did, 2 when the checks could not run\n"
         "  (a path that names no module among them), 5 when the JUnit file could not be written.\n"
         "  --only NAME[,NAME]  only these checks, or groups of them (file, records, lifecycle, ...)\n"
         "  --list              name the checks and what each does\n"
         "  --strict            a warning fails the run as well\n"
         "  --verbose           every finding, not only those that decide a check\n"
         "  --junit FILE        also write the results as JUnit XML: a test suite per module, a test case per check\n"
         "  --seed N            seed of the arbitrary values fed to the module (default " + std::to_string(check.seed) + ")\n"
         "  --repeat N          multiplies the cycle and pass counts (default " + number(check.repeat) + ")\n"
         "  --call-timeout SECONDS  time one call into the module may take before it counts as hung (default " +
             number(check.callTimeoutSeconds) + ")\n"
         "  --timeout SECONDS   time a whole check may take before it is ended (default " + number(check.timeoutSeconds) + ")\n"
         "  --budget MICROSECONDS  time one gauge's pass, or any one routine of it, may take (default " +
             number(check.budgetMicroseconds) + ": twenty gauges on a panel of 18 passes a second)\n"
         "  --real-sound        give the module this machine's DirectSound, not the checker's stand-in\n"
         "  --in-process        run every check in this process: faster, but a crash or hang ends the run\n",
         checkCommand},
        {"bench",
         "usage: panelhost bench [--samples N] [--batch N] [--real-sound] [--host-x87 WORD]\n"
         "                       [--floor FLOOR.gau ...] MODULE.gau [MODULE.gau ...]\n"
         "  Times the modules' update passes against the same host loop with callbacks that do nothing\n"
         "  and against their floor modules, onInitialise and a play, counts heap allocations, and\n"
         "  prints a table, one column per module.\n"
         "  Exit status: 0 every module timed, 1 one broke a host rule or crashed, 2 a command-line error,\n"
         "  4 a module missing or not a module.\n"
         "  --samples N       timed samples of each figure (default " + number(bench.samples) + ")\n"
         "  --batch N         update passes in one sample (default " + number(bench.batch) + ")\n"
         "  --real-sound      this machine's DirectSound, not the checker's stand-in\n"
         "  --host-x87 WORD   the x87 control word the passes run under, in hexadecimal (default " +
             controlWord(bench.hostX87ControlWord) + ",\n"
         "                    the word Windows starts a process with)\n"
         "  --floor FLOOR.gau the floor of a module: its records and frame with the callbacks cut down\n"
         "                    to their text writes; the first --floor goes with the first module, and so on\n",
         benchCommand},
    };
    return commands;
}

int showUsage(const char* command) {
    for (const PanelhostCommand& known : panelhostCommands())
        if (std::strcmp(known.name, command) == 0) std::fputs(known.usage.c_str(), stdout);
    return exitOk;
}

int usageError(const char* command, const std::string& what) {
    for (const PanelhostCommand& known : panelhostCommands())
        if (std::strcmp(known.name, command) == 0)
            std::fprintf(stderr, "panelhost %s: %s\n%s", command, what.c_str(), known.usage.c_str());
    return exitUsage;
}
