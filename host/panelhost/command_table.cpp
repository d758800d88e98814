/*
 * Holds the command line of every panelhost command in one table, and prints a command's usage and
 * its errors. Each row joins a CommandSpec (name, synopsis, explanation, options, kind of operand)
 * to the function that runs the command. Such a function is handed the spec and parses its
 * arguments by the spec's options, as benchCommand and checkCommand do, so the help and the parser
 * work from the same row. Default values arrive through commandDefaults, which keeps the commands'
 * options structs out of here. What showUsage and usageError return is the exit status the command
 * function passes on.
 */
#include <cstdio>

#include "command_defaults.h"
#include "commands.h"
#include "common/exit_code.h"
#include "common/text_lines.h"
#include "live/snapshot_folder.h"
#include "preview/picture.h"
#include "preview/scenario_language.h"

namespace {

std::string number(int value) { return std::to_string(value); }

// Pads to four digits: 0x27F gives "0x027F". benchCommand reads --host-x87 in base 16, so the
// default shown can be typed back as it stands.
std::string controlWord(uint16_t word) {
    char text[8];
    // "0x", four digits and the closing zero take 7 of the 8 bytes, the most a uint16_t can need.
    // %X wants an unsigned int, while a uint16_t passed as it is would be promoted to int, hence
    // the cast.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(word));
    return text;
}

}  // namespace

// Builds the table at the first call and hands out the same one ever after. The defaults are
// fetched anew at each call, but only those of the first call get into the table, since a static
// local is initialised once.
const std::vector<PanelhostCommand>& panelhostCommands() {
    // The options structs' defaults, taken where they are declared; the table
    // itself is plain C++, so the sandbox reads command lines through it natively.
    const CommandDefaults defaults = commandDefaults();
    // The parts of CommandDefaults are structs without a type name, so `auto` binds them. The
    // references point into the local `defaults`, which is enough because the rows take their
    // numbers and texts while the table is being built. Only default values and wording come from
    // there; option names and ranges are written out in the rows, so a build whose defaults are
    // all 0 still has the same options with the same ranges.
    const auto& preview = defaults.preview;
    // Run has two limits that must not be mixed up: the routine timeout is for a single call into
    // a gauge, the deadline for the run as a whole, which is why its range goes up to 604800
    // seconds, seven days.
    const auto& run = defaults.run;
    // The rate is shown twice, in live's explanation and as the default of --rate; both take this
    // one field and so agree.
    const auto& live = defaults.live;
    const auto& diff = defaults.diff;
    // The seed is a uint32_t but its option takes an int, hence the cast in the --seed row. A
    // default has to stay within 0 to 0x7FFFFFFF, the option's own range; a larger one would come
    // out negative there.
    const auto& check = defaults.check;
    // The control word goes through controlWord, not number: 0x027F in decimal is 639, and a user
    // who typed that back would have it read in base 16 as 0x639.
    const auto& bench = defaults.bench;
    // Used for the wording alone: diff's explanation names the greatest number of combinations in
    // its line on exit status 2.
    const size_t mostDiffInputs = defaults.mostDiffInputs;
    // Shared by preview, run and diff. {default} stays in the text as a placeholder because each
    // of the three passes a default of its own beside it. Check does not use it: there --timeout
    // limits a whole check, and --call-timeout is the limit for one call into the module.
    const char* const routineTimeout = "time one routine of a gauge may take before it counts as hung (default {default})";
    // Rows are filled by position, so a new field in CommandSpec touches every row. An option's
    // name is also the key its command looks it up by, as in parsed.value("--junit"): rename it in
    // both places. The command reference quotes each explanation up to its first full stop
    // followed by a blank or line break, so the opening sentence has to make sense alone. Exit
    // statuses are spelled out by hand in the explanations and have to follow the commands'
    // behaviour. A command's name is printed with %s as a plain C string, so it has to outlive the
    // table, as a literal does.
    static const std::vector<PanelhostCommand> commands = {
        {{"preview", "MODULE.gau|PANEL.cfg {options}",
          "Installs and initialises the gauge (or every gauge of a panel file), runs the update passes,\n"
          "draws one frame into a PNG file and prints what each text element shows.\n"
          "Exit status: 0 ok, 1 a gauge broke a host rule, crashed or hung, 2 a command-line error,\n"
          "3 a malformed panel file, 4 a module missing or not a module, 5 the picture could not be written.\n",
          20,
          {valueOption("--gauge", "NAME", "the module's gauge to show (default: its first)"),
           repeatedOption("--set", "ID=VALUE", "a simulator variable's value (repeatable; a variable not set reads 0)").orInTwoWords(),
           wholeNumberOption("--passes", "N", 0, 1000000, preview.passes,
                             "update passes before the frame (default {default})")
               .onNewSynopsisLine(),
           wholeNumberOption("--scale", "N", 1, 16, preview.scale,
                             "each pixel drawn N x N ({range}; the picture at most " + number(maximumPictureSide) + " x " +
                                 number(maximumPictureSide) + ")"),
           valueOption("--modules", "DIR", "where a panel file's modules are (default: the panel file's folder)")
               .names(FileUse::readsFolder),
           wholeNumberOption("--timeout", "SECONDS", 1, 3600, preview.routineTimeoutSeconds, routineTimeout),
           valueOption("--out", "FRAME.png", "the picture").mustBeGiven().names(FileUse::writesFile),
           noSandboxOption()},
          FileUse::readsModuleOrPanel, true},
         previewCommand},
        {{"run", "SCENARIO.txt {options}",
          "Runs a scenario's steps and writes its snapshots, trace.txt, sound.wav and report.html.\n"
          "Exit status: 0 ok, 1 a gauge broke a host rule, crashed or hung, 2 a command-line error,\n"
          "3 a malformed scenario or panel file, 4 a module missing or not a module, 5 an output could not\n"
          "be written, 6 an expectation failed, 9 the run's deadline passed (it stopped there, its report\n"
          "written).\n",
          20,
          {valueOption("--out", "DIR",
                       "the output folder (default: SCENARIO-run); an earlier run's outputs there are replaced")
               .names(FileUse::writesFolder)
               .defaultsBesideOperand("-run"),
           valueOption("--modules", "DIR", "where the scenario's modules are (default: the scenario's folder)")
               .names(FileUse::readsFolder),
           flagOption("--unpaced", "never wait for the sound's clock"),
           wholeNumberOption("--timeout", "SECONDS", 1, 3600, run.routineTimeoutSeconds, routineTimeout),
           wholeNumberOption("--deadline", "SECONDS", 1, 604800, run.deadlineSeconds,
                             "time the whole run may take; then it stops and reports what it did (default {default})"),
           // With --approve the scenario is written too (its approved copy, then renamed over it).
           flagOption("--approve",
                      "rewrite each expectation that failed to what the panel showed, every other\n"
                      "line kept as it is, and print each line changed; exit 0 once written (a run\n"
                      "that fails otherwise leaves the file as it is)")
               .onNewSynopsisLine(),
           noSandboxOption()},
          FileUse::readsScenario, true},
         runCommand},
        {{"live", "MODULE.gau|PANEL.cfg {options}",
          "Shows the gauges in a window, running N update passes a second (default " + number(live.passesPerSecond) +
              "), and reloads a module\n"
              "when its file is replaced. Clicks go to the gauges; each variable they read can be edited.\n"
              "Standard input takes " + liveInputSummary() + ",\n"
              "one a line; closing the window or `quit` ends it.\n"
              "Exit status: 0 ok, 2 a command-line error, 3 a malformed panel file, 4 a module missing or not a\n"
              "module at the start, 5 the recording could not be written, 6 an expectation failed, 7 Windows\n"
              "would not open the window.\n",
          20,
          {repeatedOption("--set", "ID=VALUE", "a simulator variable's value to start with (any number of them)").orInTwoWords(),
           wholeNumberOption("--rate", "N", 1, 1000, live.passesPerSecond,
                             "update passes a second, {range} (default {default})"),
           wholeNumberOption("--scale", "N", 1, 16, live.scale, "each pixel drawn N x N, {range} (default {default})"),
           valueOption("--modules", "DIR", "where a panel file's modules are (default: its folder)")
               .names(FileUse::readsFolder),
           valueOption("--out", "DIR",
                       "where snapshots go (default: " + std::string(defaultLiveOut) +
                           " in the current folder, made at the first);\n"
                           "an earlier session's snapshots there are replaced")
               .onNewSynopsisLine()
               .names(FileUse::writesFolder)
               .defaultsToPath(defaultLiveOut),
           valueOption("--record", "SCENARIO.txt",
                       "write the session as a scenario: every step, the passes between them,\n"
                       "the events sent, and at each snapshot and the end what the panel showed;\n"
                       "panelhost run replays it")
               .names(FileUse::writesFile),
           flagOption("--replace-record", "let --record replace a file that is not a recording of panelhost's"),
           noSandboxOption()},
          FileUse::readsModuleOrPanel, true},
         liveCommand},
        {{"diff", "OLD NEW {options}",
          "OLD and NEW are two builds of the same gauges: two modules (.gau) or two panel files (.cfg).\n"
          "Runs both side by side through every combination of the varied values, the same passes for\n"
          "each, and compares what every text element shows (text, colour, hidden), the events a click\n"
          "on each mouse region sends and the sounds that start. Prints one line for each run of\n"
          "neighbouring inputs that differ the same way, then \"N of M inputs differ\".\n"
          "Exit status: 0 nothing differs, 1 a gauge broke a host rule, crashed or hung, 2 a command-line\n"
          "error (or more than " + std::to_string(mostDiffInputs) + " combinations), 3 a malformed panel file, "
              "4 a module missing or not a\n"
              "module, 5 the report could not be written, 6 an input differs.\n",
          20,
          {repeatedOption("--vary", "ID=FROM..TO[/STEP]",
                          "a variable taken through FROM, FROM + STEP, ... TO (STEP 1 unless\n"
                          "given); several are nested, the first outermost"),
           repeatedOption("--set", "ID=VALUE", "a variable's value throughout (a variable neither varied nor set reads 0)").orInTwoWords(),
           wholeNumberOption("--passes", "N", 1, 1000, diff.passes,
                             "update passes for each input, {range} (default {default})"),
           valueOption("--out", "DIR",
                       "a report.html there: each text element against each varied variable in\n"
                       "both builds, and the two pictures at the first differences")
               .onNewSynopsisLine()
               .names(FileUse::writesFolder),
           wholeNumberOption("--timeout", "SECONDS", 1, 3600, diff.routineTimeoutSeconds, routineTimeout),
           noSandboxOption()},
          FileUse::readsModuleOrPanel, true},
         diffCommand},
        {{"check", "[options] MODULE.gau|FOLDER ...",
          "Runs every check on each gauge module (a folder: every .gau in it, in name order), prints\n"
          "one line per check and a summary per module, and ends with \"N modules: P passed, F failed\".\n"
          "Exit status: 0 when no module failed, 1 when one did, 2 when the checks could not run\n"
          "(a path that names no module among them), 5 when the JUnit or SARIF file could not be written,\n"
          "10 when this machine cannot serve the checks (no display driver for the host's window; the\n"
          "words say what to set).\n",
          20,
          {repeatedOption("--only", "NAME[,NAME]", "only these checks, or groups of them (file, records, lifecycle, ...)"),
           flagOption("--list", "name the checks and what each does"),
           flagOption("--strict", "a warning fails the run as well"),
           flagOption("--verbose", "every finding, not only those that decide a check"),
           valueOption("--junit", "FILE",
                       "also write the results as JUnit XML: a test suite per module, a test case per check")
               .writtenAsOutput(),
           valueOption("--sarif", "FILE",
                       "also write the results as SARIF 2.1.0 for code-scanning views: a rule per check,\n"
                       "a result per finding")
               .writtenAsOutput(),
           wholeNumberOption("--seed", "N", 0, 0x7FFFFFFF, static_cast<int>(check.seed),
                             "seed of the arbitrary values fed to the module (default {default})"),
           wholeNumberOption("--repeat", "N", 1, 1000, check.repeat,
                             "multiplies the cycle and pass counts (default {default})"),
           wholeNumberOption("--call-timeout", "SECONDS", 1, 3600, check.callTimeoutSeconds,
                             "time one call into the module may take before it counts as hung (default {default})"),
           wholeNumberOption("--timeout", "SECONDS", 1, 86400, check.timeoutSeconds,
                             "time a whole check may take before it is ended (default {default})"),
           wholeNumberOption("--budget", "MICROSECONDS", 1, 10000000, check.budgetMicroseconds,
                             "time one gauge's pass, or any one routine of it, may take (default {default}: "
                             "twenty gauges on a panel of 18 passes a second)"),
           flagOption("--real-sound", "give the module this machine's DirectSound, not the checker's stand-in"),
           flagOption("--in-process", "run every check in this process: faster, but a crash or hang ends the run"),
           noSandboxOption(),
           // A parent's words to the child that runs its checks (childArguments).
           repeatedOption("--child", "CHECK", "").notInUsage(),
           repeatedOption("--hung", "ROUTINE", "").notInUsage(),
           valueOption("--desktop", "NAME", "").notInUsage()},
          FileUse::readsFileOrFolder, true},
         checkCommand},
        {{"bench", "{options} MODULE.gau [MODULE.gau ...]",
          "Times the modules' update passes against the same host loop with callbacks that do nothing\n"
          "and against their floor modules, onInitialise and a play, counts heap allocations, and\n"
          "prints a table, one column per module.\n"
          "Exit status: 0 every module timed, 1 one broke a host rule or crashed, 2 a command-line error,\n"
          "4 a module missing or not a module.\n",
          18,
          {wholeNumberOption("--samples", "N", 5, 100000, bench.samples, "timed samples of each figure (default {default})"),
           wholeNumberOption("--batch", "N", 5, 100000, bench.batch, "update passes in one sample (default {default})"),
           flagOption("--real-sound", "this machine's DirectSound, not the checker's stand-in"),
           valueOption("--host-x87", "WORD",
                       "the x87 control word the passes run under, in hexadecimal (default {default},\n"
                       "the word Windows starts a process with)")
               .defaultsTo(controlWord(bench.hostX87ControlWord)),
           repeatedOption("--floor", "FLOOR.gau",
                          "the floor of a module: its records and frame with the callbacks cut down\n"
                          "to their text writes; the first --floor goes with the first module, and so on")
               .onNewSynopsisLine()
               .names(FileUse::readsFile),
           noSandboxOption()},
          FileUse::readsFile, true},
         benchCommand},
    };
    // The vector is const and static, so it never reallocates: a reference or pointer to a row's
    // spec, such as the one a command function receives, holds until the program's static objects
    // are destroyed at exit.
    return commands;
}

// For help that was asked for: the text is the command's proper output, so it goes to standard
// output, where it can be piped, and the status is that of success.
int showUsage(const CommandSpec& command) {
    // fputs prints a '%' in the text as it stands, where printf would take it for a format. It
    // adds no line break, so the text has to bring its last one itself.
    std::fputs(usageText(command).c_str(), stdout);
    return exitOk;
}

// For a command line that cannot be carried out. The message and the usage go to standard error,
// which leaves standard output to a command's results. Callers return the value directly, so the
// command's work does not start: `panelhost bench` without operands prints "panelhost bench: name
// one module or more", then the usage.
int usageError(const CommandSpec& command, const std::string& what) {
    // `what` may quote words from the command line, such as a bad --host-x87 value, so it passes
    // through visibleText before it is printed; the usage is the table's own text and does not.
    // Both are arguments to %s, never the format, so a '%' typed by the user stays a plain
    // character. The temporary strings behind the c_str() calls live until fprintf has returned.
    std::fprintf(stderr, "panelhost %s: %s\n%s", command.name, visibleText(what).c_str(), usageText(command).c_str());
    return exitUsage;
}
