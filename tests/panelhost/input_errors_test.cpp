// Bad input gets a clear message and an exit code a script can use:
// 2 for the command line, 3 for a malformed scenario or panel file (with the
// file, line and what was expected; an `expect` of a gauge or text element
// the panel lacks too), 4 for a module that cannot serve, 5 for output that
// cannot be written. An unknown variable is no error: it reads 0, and a
// warning names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "tool_run.h"

namespace {

// Runs panelhost with arguments or files that hold a mistake, then compares its exit code and its
// standard error with what a user should be told. Most tests are tables of ErrorCase rows passed
// one by one to expectRefused, which does the run and both comparisons. The files that rows refer
// to are written to the scratch folder before the table is built, because arguments and expected
// messages are put together from their paths. A few tests cover input that is odd but accepted:
// they expect exit code 0 and read the printed gauge texts or the warnings instead.
constexpr int usageError = 2, badInputFile = 3, badModule = 4, cannotWrite = 5;

// Rows are filled in by position, so a new field or a changed order here alters the meaning of
// every table below. The tables are local to the tests because their paths come from toolPaths()
// while the test runs.
struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments;  // {module} etc. filled in per case
    int exitCode;
    // Matched as a substring, so text around it goes unnoticed. Where the end of a message
    // matters, the row has to include what follows it, such as the line break.
    std::string message;  // a part of what stderr must say
};

// Gives a path and creates nothing. Each test passes a name of its own, so a picture from a run
// that was accepted is not taken for one that a refused run left behind.
std::string scratchPng(const std::string& name) { return toolPaths().scratch + "/" + name + ".png"; }

// Both checks are EXPECT, not ASSERT: a row with the wrong exit code still has its message
// compared, and the caller's loop goes on to the next row. The trace puts the row's `what` into
// the failure, since the reported line is the same for all rows.
void expectRefused(const ErrorCase& errorCase) {
    SCOPED_TRACE(errorCase.what);
    const ToolRun run = runPanelhost(errorCase.arguments);
    EXPECT_EQ(run.exitCode, errorCase.exitCode) << run.err;
    EXPECT_NE(run.err.find(errorCase.message), std::string::npos)
        << "stderr should say \"" << errorCase.message << "\", it says:\n"
        << run.err;
}

TEST(InputErrors, ModulesThatCannotServeAreRefusedByName) {
    // The name looks like a module's while the content is plain text, so the refusal has to come
    // from reading the file.
    const std::string textFile = writeTextFile(toolPaths().scratch + "/plain.gau", "not a module\n");
    const std::string out = scratchPng("refused");
    const ErrorCase cases[] = {
        {"a file that is not a module", {"preview", textFile, "--out", out}, badModule, "not a Windows module"},
        {"a module without the two exports",
         {"preview", toolPaths().notAGauge, "--out", out},
         badModule,
         "does not export Linkage"},
        {"a gauge name the module does not hold",
         {"preview", toolPaths().brenlow, "--gauge", "Nonesuch", "--out", out},
         badModule,
         "holds no gauge named Nonesuch (it holds: Brenlow)"},
        {"a module that is not there",
         {"preview", toolPaths().scratch + "/Missing.gau", "--out", out},
         badModule,
         "cannot open"},
        // live refuses it before any window opens, naming the file, not the copy it loads.
        {"live on a module that is not there", {"live", toolPaths().scratch + "/Missing.gau"}, badModule,
         "cannot open " + toolPaths().scratch + "/Missing.gau: no such file"},
        {"live on a module without the two exports", {"live", toolPaths().notAGauge}, badModule,
         toolPaths().notAGauge + ": it does not export Linkage"},
    };
    for (const ErrorCase& errorCase : cases) expectRefused(errorCase);
    // All the preview rows share this one path, so a single look after the loop covers them
    // together: a picture written by any of them would still be there.
    EXPECT_FALSE(fileExists(out)) << "no picture for a refused module";
}

// An input that is not there reads one way in every command, a module, a
// scenario or a panel file, with the hint that applies: the name nearly
// given, the folder that is missing, or the build's dist folder for a module
// looked up by its name in the modules folder.
TEST(InputErrors, AMissingInputReadsOneWayInEveryCommand) {
    // The hints come from what lies near the missing name, so the test works in a folder of its
    // own. A stray file here with a name close to elsewhere.txt could add a hint to the row that
    // expects none.
    const std::string folder = freshFolder("missing-input");
    std::filesystem::create_directories(pathFromUtf8(folder + "/dist"));
    // The module is put in dist and not beside the scenario and the panel file. A lookup of Altimo
    // in their folder therefore fails, while the dist hint has something to find. No row should
    // get as far as loading it; its name and place are what count.
    writeTextFile(folder + "/dist/Altimo.gau", readTextFile(toolPaths().quillet));
    writeTextFile(folder + "/scenario.txt", "gauge Altimo Tavrin\npasses 1\n");
    writeTextFile(folder + "/panel.cfg", "[Window00]\ngauge00=Altimo!Tavrin, 0, 0\n");
    const std::string out = scratchPng("missing-input");
    // The two names differ by swapped last letters, gua for gau, which is near enough to be
    // suggested.
    const std::string typo = folder + "/dist/Altimo.gua", module = folder + "/dist/Altimo.gau";
    const std::string nearModule = "cannot open " + typo + ": no such file; did you mean " + module + "?";
    // The common start of two expectations. run, preview and live take --modules, so their hint
    // says to use it; diff has no such option, so its hint just says where a module of that name
    // is.
    const std::string lookedUp = "cannot open " + folder + "/Altimo.gau: no such file in " + folder;
    const std::string useDist = lookedUp + "; a module of the build is in " + folder + "/dist: use --modules " + folder + "/dist";
    // The exit code follows the kind of input that is missing, mostly not the command: 4 for a
    // module, even one named inside a scenario or panel file that opens well, and 3 for the
    // scenario or panel file itself. check answers 2, because its argument may be a folder as
    // well. In the last row the message ends with a line break right after `no such file`, which
    // proves that no hint is added when nothing has a similar name.
    const ErrorCase cases[] = {
        {"preview, a module mistyped", {"preview", typo, "--out", out}, badModule, nearModule},
        {"bench", {"bench", typo}, badModule, nearModule},
        {"live", {"live", typo}, badModule, nearModule},
        {"diff", {"diff", typo, module}, badModule, nearModule},
        {"check, which takes a folder too", {"check", typo}, usageError,
         "cannot open " + typo + ": no such file or folder; did you mean " + module + "?"},
        {"a folder that is not there", {"preview", folder + "/old/Altimo.gau", "--out", out}, badModule,
         "cannot open " + folder + "/old/Altimo.gau: no such folder " + folder + "/old"},
        {"run, the scenario's module looked up beside it", {"run", folder + "/scenario.txt", "--out", folder + "/run"},
         badModule, useDist},
        {"preview, a panel's module", {"preview", folder + "/panel.cfg", "--out", out}, badModule, useDist},
        {"live, a panel's module", {"live", folder + "/panel.cfg"}, badModule, useDist},
        {"diff, which has no --modules", {"diff", folder + "/panel.cfg", folder + "/panel.cfg"}, badModule,
         lookedUp + "; a module of that name is in " + folder + "/dist"},
        {"run, a scenario mistyped", {"run", folder + "/scenaro.txt"}, badInputFile,
         "cannot open " + folder + "/scenaro.txt: no such file; did you mean " + folder + "/scenario.txt?"},
        {"preview, a panel file mistyped", {"preview", folder + "/panl.cfg", "--out", out}, badInputFile,
         "cannot open " + folder + "/panl.cfg: no such file; did you mean " + folder + "/panel.cfg?"},
        {"nothing near it", {"run", folder + "/elsewhere.txt"}, badInputFile,
         "cannot open " + folder + "/elsewhere.txt: no such file\n"},
    };
    for (const ErrorCase& errorCase : cases) expectRefused(errorCase);
}

TEST(InputErrors, CommandLineMistakesAreUsageErrors) {
    // Given to the preview rows so that a missing --out is not what they are refused for; the
    // first row leaves it out on purpose.
    const std::string out = scratchPng("usage");
    // Where a row names a module it is one that loads, so the mistake in the options is the one
    // reason to refuse. The numeric rows sit just past their limits: --rate 0 is one below 1, and
    // --scale 17 is one above 16. For `compile`, the expected text runs from the unknown command
    // straight into the usage line, so a suggestion put between them would fail the row.
    const ErrorCase cases[] = {
        {"no --out", {"preview", toolPaths().quillet}, usageError, "--out FRAME.png is needed"},
        {"--set without =", {"preview", toolPaths().quillet, "--set", "318", "--out", out}, usageError, "ID=VALUE"},
        {"--set with a word", {"preview", toolPaths().quillet, "--set", "318=up", "--out", out}, usageError,
         "got `318=up`"},
        // A lone ID takes a number after it, but never a file name.
        {"--set ID then a module", {"preview", "--set", "318", toolPaths().quillet, "--out", out}, usageError,
         "got `318` alone: `" + toolPaths().quillet + "` after it is no number, so it was not read as the value"},
        {"--set ID VALUE and no module", {"preview", "--set", "318", "100", "--out", out}, usageError,
         "name a module (.gau) or a panel file (.cfg) (`--set 318 100` read 100 as the value of 318)"},
        {"diff with --set ID VALUE and one build", {"diff", toolPaths().quillet, "--set", "318", "7"}, usageError,
         "name two builds: OLD and NEW, two modules (.gau) or two panel files (.cfg) (`--set 318 7` read 7 as the "
         "value of 318)"},
        {"negative passes", {"preview", toolPaths().quillet, "--passes", "-1", "--out", out}, usageError,
         "--passes wants a whole number"},
        {"an unknown option", {"preview", toolPaths().quillet, "--colour", "--out", out}, usageError,
         "unknown option --colour"},
        // A word that is nearly a known one is named with it.
        {"a mistyped option", {"preview", toolPaths().quillet, "--sett", "318=1", "--out", out}, usageError,
         "unknown option --sett; did you mean `--set`?"},
        {"a mistyped command", {"chek", toolPaths().quillet}, usageError,
         "panelhost: unknown command `chek`; did you mean `check`?"},
        {"a mistyped --version", {"--versoin"}, usageError, "panelhost: unknown option `--versoin`; did you mean `--version`?"},
        {"a command near nothing", {"compile"}, usageError, "panelhost: unknown command `compile`\nusage: "},
        // A typo in --only would drop a check unseen, so any unknown name is refused.
        {"a mistyped check among known ones", {"check", toolPaths().quillet, "--only", "file.format,records.elemnts"},
         usageError, "--only names no check or group `records.elemnts`; did you mean `records.elements`?"},
        {"a mistyped group", {"check", toolPaths().quillet, "--only", "file,recrods"}, usageError,
         "--only names no check or group `recrods`; did you mean `records`?"},
        {"run without a scenario", {"run"}, usageError, "name a scenario file"},
        {"live without a module", {"live"}, usageError, "name a module (.gau) or a panel file (.cfg)"},
        {"live at no passes a second", {"live", toolPaths().quillet, "--rate", "0"}, usageError,
         "--rate wants a whole number from 1 to 1000"},
        {"live at too large a scale", {"live", toolPaths().quillet, "--scale", "17"}, usageError,
         "--scale wants a whole number from 1 to 16"},
        {"live with a --set of a word", {"live", toolPaths().quillet, "--set", "318=up"}, usageError,
         "got `318=up`"},
    };
    for (const ErrorCase& errorCase : cases) expectRefused(errorCase);
}

// `--set ID VALUE` is read as a scenario's `set ID VALUE`, a negative value too.
TEST(InputErrors, ASetInTwoWordsIsTheSetOfAScenario) {
    const std::string out = scratchPng("two-words");
    // The value starts with a dash, as an option does, and must still be taken as the value of
    // 318. Read as an option, it would end in a usage error and not in exit code 0.
    const ToolRun run =
        runPanelhost({"preview", toolPaths().quillet, "--set", "318", "-4096", "--passes", "2", "--out", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // An unset 318 shows as "  0", as the next test sees, so "-20" proves that the value reached
    // the gauge and kept its sign.
    EXPECT_NE(run.out.find("Tavrin: \"-20\" green"), std::string::npos) << run.out;
}

TEST(InputErrors, AnUnknownVariableReadsZero) {
    const std::string out = scratchPng("unknown-variable");
    // The gauge reads 318, not 99999, so the 5 must have no effect: the text stays at the "  0" of
    // a variable nobody set. The warning for such a --set is compared in the test after this one.
    const ToolRun run = runPanelhost({"preview", toolPaths().quillet, "--set", "99999=5", "--passes", "2", "--out", out});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Tavrin: \"  0\" green"), std::string::npos) << run.out;
    EXPECT_TRUE(fileExists(out));
}

// A --set of a variable that no text element has as a source and no gauge
// handed initialiseVariable (Brenlow's 331 and 60 are module variables only)
// is named, and the preview goes on; its last line points to check.
TEST(InputErrors, ASetOfAVariableNoGaugeReadsIsNamedAndPreviewEndsPointingToCheck) {
    // `sets` holds the ID=VALUE words without their --set, and `warnings` just the tail of each
    // line, since the loop adds the common start. Of Brenlow's six sets two are expected to warn.
    // 3310 is there because it begins with 331, which the gauge does read: a comparison by leading
    // digits would let it pass in silence.
    struct SetCase {
        std::string module;
        std::vector<std::string> sets;
        std::vector<std::string> warnings;
    } cases[] = {
        {toolPaths().quillet, {"318=2816", "99999=5"}, {"variable 99999 (they read 318)"}},
        {toolPaths().brenlow,
         {"331=16383", "60=1", "332=16383", "1=0", "290=845", "3310=1"},
         {"variable 290 (they read 1, 60, 331, 332, 333, 334)", "variable 3310 (they read 1, 60, 331, 332, 333, 334)"}},
    };
    for (const SetCase& setCase : cases) {
        SCOPED_TRACE(setCase.module);
        std::vector<std::string> arguments = {"preview", setCase.module, "--out", scratchPng("unread-variable")};
        // The braced list adds two separate arguments, `--set` and then for example `331=16383`,
        // as a shell would pass them.
        for (const std::string& set : setCase.sets) arguments.insert(arguments.end(), {"--set", set});
        const ToolRun run = runPanelhost(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The whole of standard error is compared for equality below, so a different line ending
        // alone would fail the test.
        const std::string err = withUnixLineEnds(run.err);
        // Collects the complete expected output, in the order of the row's warnings. Equality,
        // unlike the searches in the other tests, also fails on a warning too many, such as one
        // for 331.
        std::string warned;
        for (const std::string& warning : setCase.warnings)
            warned += "panelhost preview: warning: --set: no gauge on the panel reads " + warning + "\n";
        EXPECT_EQ(err, warned);
        EXPECT_EQ(lastLine(run.out), pointsToCheck) << run.out;
    }
}

TEST(InputErrors, OutputThatCannotBeWrittenIsSaid) {
    // The module is good and the folder is absent, so the failure belongs to the writing. It also
    // pins down that preview does not create missing folders for its picture; nothing in this test
    // may create no/such/folder beforehand.
    expectRefused({"a folder that does not exist",
                   {"preview", toolPaths().quillet, "--out", toolPaths().scratch + "/no/such/folder/frame.png"},
                   cannotWrite,
                   "cannot write"});
}

// Each malformed scenario line is named by file and line, with what was expected.
TEST(InputErrors, MalformedScenarioLinesSayFileLineAndWhatWasExpected) {
    // Several rows sit at an edge of what is accepted: `passes 0` is one below the least count,
    // 0x100000000 is one above the largest 32-bit number, 0x1G has one digit that is not
    // hexadecimal, and #00FF0 has five digits where six are wanted.
    struct LineCase {
        // Becomes the fourth line of the scenario and also the label of the row in a failure. Some
        // of these lines are wrong just because of the three before it: `snapshot first` repeats a
        // name already used, and `rate 18` and `gauge Quillet` come after a step.
        const char* badLine;
        // The start of the message after the file and line. Rows that go on to `got` also check
        // that the bad line is quoted back; the shorter ones check the wanted form alone.
        const char* expected;
    } lineCases[] = {
        {"passes many", "expected `passes N` with N a whole number from 1 to 1000000, got `passes many`"},
        {"passes 0", "expected `passes N`"},
        {"set 331", "expected `set ID VALUE` or `set ID=VALUE` with a variable number (1 or more) and a number, "
                    "got `set 331`"},
        {"set 0 1", "expected `set ID VALUE`"},
        {"set 331=", "expected `set ID VALUE`"},
        {"set =5", "expected `set ID VALUE`"},
        {"set 0=1", "expected `set ID VALUE`"},
        {"set 331=up", "expected `set ID VALUE`"},
        {"set 331=5 6", "expected `set ID VALUE`"},
        {"click 50", "expected `click X Y`"},
        {"snapshot bad/name", "expected `snapshot NAME [CAPTION]`"},
        {"snapshot first", "expected a snapshot name not used before"},
        {"wait -1", "expected `wait SECONDS`"},
        {"note \"unclosed", "expected a closing double quote"},
        {"jump 3", "expected a step (set, passes, click, snapshot, note, wait, expect) or a heading"},
        {"expect Tavrin 1 text", "expected `expect GAUGE ELEMENT text \"TEXT\"`, got"},
        {"expect Tavrin 0 hidden", "expected `expect GAUGE ELEMENT hidden|shown`, got"},
        {"expect Tavrin one hidden", "expected `expect GAUGE ELEMENT hidden|shown`, got"},
        {"expect Tavrin 1 colour blue", "expected `expect GAUGE ELEMENT colour red|green|#RRGGBB`, got"},
        {"expect Tavrin 1 colour #00FF0", "expected `expect GAUGE ELEMENT colour red|green|#RRGGBB`, got"},
        {"expect Tavrin 1 hidden now", "expected `expect GAUGE ELEMENT hidden|shown`, got"},
        {"expect Tavrin 1 bold", "expected `expect GAUGE ELEMENT text"},
        {"expect event", "expected `expect event EVENT [PARAMETER]`, got"},
        {"expect event 0x1G", "expected `expect event EVENT [PARAMETER]`, got"},
        {"expect event 1 -1", "expected `expect event EVENT [PARAMETER]`, got"},
        {"expect event 1 0x100000000", "expected `expect event EVENT [PARAMETER]`, got"},
        {"expect sound loud", "expected `expect sound playing|quiet`, got"},
        {"expect no", "expected `expect no event`, got"},
        {"expect no events", "expected `expect no event`, got `expect no events`; did you mean `event`?"},
        {"expect no event 0x000100E6", "expected `expect no event`, got"},
        // A near miss is named with the word it nearly is, and its one form.
        {"expect Tavrin 1 color red",
         "expected `expect GAUGE ELEMENT colour red|green|#RRGGBB`, got `expect Tavrin 1 color red`; did you mean "
         "`colour`?"},
        {"pases 2",
         "expected a step (set, passes, click, snapshot, note, wait, expect) or a heading (title, gauge, panel, rate, "
         "name), got `pases 2`; did you mean `passes`?"},
        {"expect Brenlow 1 hidden", "expected a gauge on the panel (Tavrin), got `expect Brenlow 1 hidden`"},
        {"expect Tavrin 2 shown", "expected a text element of Tavrin from 1 to 1, got `expect Tavrin 2 shown`"},
        {"rate 18", "expected `rate` before the first step"},
        {"gauge Quillet", "expected `gauge` before the first step"},
    };
    for (const LineCase& lineCase : lineCases) {
        // The lines in front of the bad one are the comment, the gauge and the snapshot, and the
        // comment counts too, so the bad line is number 4. A line added here means changing the
        // `:4:` below. The same file is rewritten for each row, which works because each run has
        // ended before the next begins.
        const std::string path = writeTextFile(toolPaths().scratch + "/bad.txt",
                                               "# a scenario with one bad line\ngauge Quillet Tavrin\nsnapshot first\n" +
                                                   std::string(lineCase.badLine) + "\n");
        // --modules is needed because the scenario lies in the scratch folder, not beside
        // Quillet.gau. The module has to be found for the rows whose message names Tavrin or
        // counts its text elements.
        expectRefused({lineCase.badLine,
                       {"run", path, "--modules", folderOf(toolPaths().quillet), "--out", toolPaths().scratch + "/bad"},
                       badInputFile,
                       path + ":4: " + lineCase.expected});
    }
    const std::string noGauge = writeTextFile(toolPaths().scratch + "/no-gauge.txt", "passes 3\n");
    expectRefused({"a step before the gauge", {"run", noGauge}, badInputFile,
                   noGauge + ":1: expected a `gauge` or `panel` line before the first step, got `passes 3`"});
}

TEST(InputErrors, MalformedPanelFilesSayFileAndLine) {
    // Serves Brenlow and also the Quillet of wrong-gauge.cfg, so both modules must be built into
    // one folder. Otherwise that row would report a missing module and not a missing gauge.
    const std::string modules = folderOf(toolPaths().brenlow);
    const std::string noBang = writeTextFile(toolPaths().scratch + "/no-bang.cfg",
                                             "[Window00]\ngauge00=Brenlow, 10, 10\n");
    const std::string twice = writeTextFile(toolPaths().scratch + "/twice.cfg",
                                            "[Window00]\ngauge00=Brenlow!Brenlow, 0, 0\ngauge01=Brenlow!Brenlow, 200, 0\n");
    // The entry is well formed but stands under [Window01], which is not read for gauges. No
    // single line is at fault, so the expected message has the file and no line number.
    const std::string empty = writeTextFile(toolPaths().scratch + "/empty.cfg", "[Window01]\ngauge00=Brenlow!Brenlow, 0, 0\n");
    // The module is called Quillet but its gauge is Tavrin. The panel file itself is well formed,
    // so this is exit code 4, not 3.
    const std::string wrongGauge = writeTextFile(toolPaths().scratch + "/wrong-gauge.cfg",
                                                 "[Window00]\ngauge00=Quillet!Quillet, 0, 0\n");
    const std::string outside = writeTextFile(toolPaths().scratch + "/outside.cfg",
                                              "[Window00]\ngauge00=../elsewhere/Brenlow!Brenlow, 0, 0\n");
    // This path leads to a module that exists, so the refusal must come from the way it is written
    // and not from a failed lookup.
    const std::string absolute = writeTextFile(toolPaths().scratch + "/absolute.cfg",
                                               "[Window00]\ngauge00=" + modules + "/Brenlow!Brenlow, 0, 0\n");
    // A drive letter with no slash after it: a check that looked for slashes alone would let this
    // one through.
    const std::string drive = writeTextFile(toolPaths().scratch + "/drive.cfg",
                                            "[Window00]\ngauge00=Z:Brenlow!Brenlow, 0, 0\n");
    const std::string out = scratchPng("panel-refused");
    const std::string notAPath = "expected a module's file name without .gau before the `!`, no folder or path";
    const ErrorCase cases[] = {
        {"a module up and out of the modules folder", {"preview", outside, "--modules", modules, "--out", out},
         badInputFile, outside + ":2: " + notAPath},
        {"a module by an absolute path", {"preview", absolute, "--modules", modules, "--out", out}, badInputFile,
         absolute + ":2: " + notAPath},
        {"a module on a drive", {"preview", drive, "--modules", modules, "--out", out}, badInputFile,
         drive + ":2: " + notAPath},
        {"a gauge line without module!gauge", {"preview", noBang, "--modules", modules, "--out", out}, badInputFile,
         noBang + ":2: expected `gaugeNN=Module!Gauge, x, y`"},
        {"one module twice", {"preview", twice, "--modules", modules, "--out", out}, badInputFile,
         twice + ":3: Brenlow.gau is already on the panel (" + twice + ":2)"},
        {"no [Window00] gauges", {"preview", empty, "--modules", modules, "--out", out}, badInputFile,
         empty + ": no gauges"},
        {"a gauge the module does not hold", {"preview", wrongGauge, "--modules", modules, "--out", out}, badModule,
         "holds no gauge named Quillet (it holds: Tavrin)"},
    };
    for (const ErrorCase& errorCase : cases) expectRefused(errorCase);
}

}  // namespace
