// panelhost run writes what a scenario did: a PNG per snapshot, the trace,
// a report that lists the snapshots in order, and a WAV of what DirectSound
// played, in which the gear warning sounds where the passes put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture_files.h"
#include "riff_chunks.h"
#include "tool_run.h"

namespace {

struct Wave {
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

// The rate and samples of a 16-bit mono PCM RIFF/WAVE file, found by the
// tests' own walk; false when the file is not one (its format after its data counts too).
bool readMonoWave(const std::string& bytes, Wave* wave) {
    const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
    const RiffChunk format = findRiffChunk(image, bytes.size(), "fmt ");
    const RiffChunk data = findRiffChunk(image, bytes.size(), "data");
    if (format.bytes < 16 || !data.body || data.body < format.body) return false;
    const bool pcm = chunkWord16(format, 0) == 1, mono = chunkWord16(format, 2) == 1,
               sixteenBits = chunkWord16(format, 14) == 16;
    if (!pcm || !mono || !sixteenBits) return false;
    wave->rate = chunkWord32(format, 4);
    wave->samples = pcm16Samples(data);
    return true;
}

// Starts of sound after at least 50 ms of quiet.
std::vector<size_t> onsets(const std::vector<int16_t>& samples, uint32_t rate, int threshold) {
    std::vector<size_t> starts;
    size_t quiet = rate;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) <= threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= rate / 20) starts.push_back(i);
        quiet = 0;
    }
    return starts;
}

// The best normalised correlation of a short stretch of the recording, from
// `at` and shifted by up to `slack` samples, with the sound from `from`.
// Short, because the round trip through Wine's mixer and the capture's rate
// converter lets the recording drift by a few samples a second.
double bestMatch(const std::vector<int16_t>& recording, size_t at, const std::vector<int16_t>& sound, size_t from,
                 size_t count, long slack) {
    double best = 0;
    for (long shift = -slack; shift <= slack; ++shift) {
        const long start = static_cast<long>(at) + shift;
        if (start < 0 || static_cast<size_t>(start) + count > recording.size() || from + count > sound.size()) continue;
        double both = 0, a2 = 0, b2 = 0;
        for (size_t i = 0; i < count; ++i) {
            const double a = recording[static_cast<size_t>(start) + i], b = sound[from + i];
            both += a * b;
            a2 += a * a;
            b2 += b * b;
        }
        if (a2 > 0 && b2 > 0) best = std::max(best, both / std::sqrt(a2 * b2));
    }
    return best;
}

size_t positionOf(const std::string& text, const std::string& part) { return text.find(part); }

TEST(ScenarioRun, ReportListsTheSnapshotsInOrderAndTheWavHoldsTheWarning) {
    const std::string out = freshFolder("warning-run");
    const ToolRun run = runPanelhost({"run", toolPaths().scenarios + "/warning_scenario.txt", "--modules",
                                      folderOf(toolPaths().brenlow), "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    // One terminal line per snapshot, with each light's state.
    for (const char* line : {"01 before", "02 during", "03 after"})
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Brenlow: Brenlow 1 hidden, Brenlow 2 hidden, Brenlow 3 hidden, Brenlow 4 hidden"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("report: " + out + "/report.html"), std::string::npos) << run.out;

    const std::string report = readTextFile(out + "/report.html");
    // Each snapshot links its PNG beside the report by its relative name.
    const size_t before = positionOf(report, "href=\"01-before.png\""),
                 during = positionOf(report, "href=\"02-during.png\""),
                 after = positionOf(report, "href=\"03-after.png\"");
    ASSERT_NE(before, std::string::npos);
    ASSERT_NE(during, std::string::npos);
    ASSERT_NE(after, std::string::npos);
    EXPECT_LT(before, during);
    EXPECT_LT(during, after);
    EXPECT_NE(positionOf(report.substr(before, during - before), "src=\"data:image/png;base64,"), std::string::npos)
        << "the picture of `during` is embedded in its step";
    // Every light is dark in `before`: the report says what the picture shows, no colour.
    const size_t sectionStart = report.rfind("<section", before);
    const std::string beforeSection = report.substr(sectionStart, report.find("</section>", before) - sectionStart);
    EXPECT_NE(beforeSection.find("<td>nothing: hidden</td><td>not drawn</td>"), std::string::npos) << beforeSection;
    EXPECT_EQ(beforeSection.find("class=swatch"), std::string::npos) << "no swatch beside a dark light";
    EXPECT_NE(positionOf(report, "60 (warning input)</td><td>1</td>"), std::string::npos) << "values beside snapshots";
    for (const char* file : {"/01-before.png", "/02-during.png", "/03-after.png", "/trace.txt"})
        EXPECT_TRUE(fileExists(out + file)) << file;
    EXPECT_NE(readTextFile(out + "/trace.txt").find("line 14, pass 59\tBrenlow\tupdateElements("), std::string::npos);

    if (!std::getenv("PANELHOST_SOUND_CAPTURE"))
        GTEST_SKIP() << "the sound is captured only when the test runs under with-sound-capture.sh";
    EXPECT_NE(report.find("<audio controls"), std::string::npos);
    Wave wave;
    ASSERT_TRUE(readMonoWave(readTextFile(out + "/sound.wav"), &wave)) << "sound.wav is not a 16-bit mono WAV";
    Wave warning;
    ASSERT_TRUE(readMonoWave([] {
        const std::vector<uint8_t> bytes = moduleResource(toolPaths().brenlow, "WAV", "GEAR_WARNING");
        return std::string(bytes.begin(), bytes.end());
    }(), &warning));
    ASSERT_EQ(wave.rate, warning.rate) << "the capture is made in the warning's own rate";

    const int threshold = 1000;
    const std::vector<size_t> heard = onsets(wave.samples, wave.rate, threshold);
    const std::vector<size_t> played = onsets(warning.samples, warning.rate, threshold);
    ASSERT_EQ(heard.size(), 2u) << "the warning plays on passes 59 and 87 and at no other time";
    ASSERT_FALSE(played.empty());
    // Pass 59 comes 58 passes (3.22 s at 18 a second) after the first; the
    // passes keep time by the sound, so the warning lies there in the WAV.
    const double first = static_cast<double>(heard[0]) / wave.rate;
    const double apart = static_cast<double>(heard[1] - heard[0]) / wave.rate;
    EXPECT_NEAR(first, 58.0 / 18, 0.25);
    EXPECT_NEAR(apart, 28.0 / 18, 0.1) << "28 passes between the plays";
    // Stretches of 20 ms at 0.1, 0.5 and 1.0 s into each play.
    for (size_t start : heard)
        for (double into : {0.1, 0.5, 1.0}) {
            const size_t offset = static_cast<size_t>(into * wave.rate);
            EXPECT_GT(bestMatch(wave.samples, start + offset, warning.samples, played[0] + offset, wave.rate / 50, 200),
                      0.95)
                << "what was heard " << into << " s after " << static_cast<double>(start) / wave.rate
                << " s is the gear warning";
        }
}

TEST(ScenarioRun, ClickReachesTheResetRegionAndNothingIsHeardFromAGaugeWithoutSound) {
    const std::string out = freshFolder("trim-run");
    const ToolRun run = runPanelhost({"run", toolPaths().scenarios + "/trim_click_scenario.txt", "--modules",
                                      folderOf(toolPaths().quillet), "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("01 full-down"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Tavrin: \"-82\" green"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Click at 50, 15: Tavrin's mouse handler ran and returned 0 and sent event 0x000100E6."), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Click at 0, 0: Tavrin has no mouse region there that takes the click."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Tavrin: \"  0\" green"), std::string::npos) << run.out;
    const std::string trace = readTextFile(out + "/trace.txt");
    EXPECT_NE(trace.find("line 6, click 50 15\tTavrin\tsendEvent(0x000100E6, 0x00000000)"), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("line 10, click 0 0\tTavrin\tsendEvent"), std::string::npos);
    EXPECT_FALSE(fileExists(out + "/sound.wav")) << "no gauge opened a sound device";
    // Nothing paced the passes: the report gives the scenario's own time, 2 passes at 18 a second.
    const std::string report = readTextFile(out + "/report.html");
    EXPECT_NE(report.find("after 2 passes, 0.11 s into the scenario (not paced"), std::string::npos);
    EXPECT_EQ(report.find("at 0.00 s"), std::string::npos);
}

// Expectations are judged where they stand; a false one is printed as
// FILE:LINE: expected ..., got ..., marked in the report, and makes the run
// exit 6 once it has run to its end.
constexpr int expectationFailed = 6;

struct ExpectedVerdict {
    int line;
    bool met;
    std::string got;  // for a false one: what stderr says it got
};

void expectVerdicts(const ToolRun& run, const std::string& scenario, const std::string& report,
                    const std::vector<ExpectedVerdict>& verdicts) {
    int failed = 0;
    for (const ExpectedVerdict& verdict : verdicts) {
        SCOPED_TRACE("line " + std::to_string(verdict.line));
        const std::string prefix = scenario + ":" + std::to_string(verdict.line) + ": expected ";
        const size_t at = run.err.find(prefix);
        const std::string mark = "id=\"expect-line-" + std::to_string(verdict.line) + "\" class=";
        if (verdict.met) {
            EXPECT_EQ(at, std::string::npos) << run.err;
            EXPECT_NE(report.find(mark + "met>"), std::string::npos);
            continue;
        }
        ++failed;
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string message = run.err.substr(at, run.err.find('\n', at) - at);
        EXPECT_NE(message.find(", got " + verdict.got), std::string::npos) << message;
        EXPECT_NE(report.find(mark + "failed>"), std::string::npos) << "the report marks line " << verdict.line;
    }
    const std::string counts = "expectations: " + std::to_string(verdicts.size() - failed) + " met, " +
                               std::to_string(failed) + " failed";
    EXPECT_NE(run.out.find(counts), std::string::npos) << run.out;
}

TEST(ScenarioRun, ExpectationsOfTextColourAndVisibilityAndEvents) {
    const std::string scenario = writeTextFile(toolPaths().scratch + "/expect-trim.txt",
                                               "gauge Quillet Tavrin\n"                   // 1
                                               "set 318 -16384\n"                         // 2
                                               "passes 2\n"                               // 3
                                               "expect Tavrin 1 text \"-82\"\n"          // 4
                                               "expect Tavrin 1 text \"-81\"\n"          // 5
                                               "expect Tavrin 1 colour green\n"           // 6
                                               "expect Tavrin 1 colour #00ff00\n"         // 7
                                               "expect Tavrin 1 colour red\n"             // 8
                                               "expect Tavrin 1 shown\n"                  // 9
                                               "expect Tavrin 1 hidden\n"                 // 10
                                               "expect event 0x000100E6\n"                // 11
                                               "click 50 15\n"                            // 12
                                               "expect event 65766 0\n"                   // 13
                                               "expect event 0x000100E6\n"                // 14
                                               "click 50 15\n"                            // 15
                                               "expect event 0x000100E6 1\n"              // 16
                                               "click 0 0\n"                              // 17
                                               "expect event 0x000100E6\n");              // 18
    const std::string out = freshFolder("expect-trim");
    const ToolRun run = runPanelhost({"run", scenario, "--modules", folderOf(toolPaths().quillet), "--out", out});
    ASSERT_EQ(run.exitCode, expectationFailed) << run.out << run.err;
    expectVerdicts(run, scenario, readTextFile(out + "/report.html"),
                   {{4, true, ""},
                    {5, false, "\"-82\""},
                    {6, true, ""},
                    {7, true, ""},
                    {8, false, "green"},
                    {9, true, ""},
                    {10, false, "shown"},
                    {11, false, "no event"},
                    {13, true, ""},
                    {14, false, "no event"},  // the event of line 12 was claimed by line 13
                    {16, false, "0x000100E6 0 from Tavrin"},
                    {18, false, "no event"}});
    EXPECT_TRUE(fileExists(out + "/report.html")) << "a false expectation does not stop the run";
}

// The same steps, as a scenario file's lines and as live's standard input:
// `set` in both forms, `expect no event` judged since the previous step that
// looked at events, and a set of a variable no gauge reads named with its line.
TEST(ScenarioRun, BothSetFormsExpectNoEventAndUnreadVariablesAlikeInRunAndLive) {
    struct Step {
        std::string line;
        bool judged;      // an expectation...
        bool met;         // ...and its verdict
        std::string got;  // what a false one got
    };
    auto act = [](const std::string& line) { return Step{line, false, false, ""}; };
    auto holds = [](const std::string& line) { return Step{line, true, true, ""}; };
    auto fails = [](const std::string& line, const std::string& got) { return Step{line, true, false, got}; };
    const std::string clickEvent = "0x000100E6 0 from Tavrin";
    const std::vector<Step> steps = {
        act("set 318 -16384"),
        act("passes 2"),
        holds("expect Tavrin 1 text \"-82\""),
        act("set 318=16300"),
        act("passes 2"),
        holds("expect Tavrin 1 text \" 81\""),  // (16300 - 16) / 200: the = form set it
        holds("expect no event"),
        act("click 50 15"),
        fails("expect no event", clickEvent),
        holds("expect no event"),  // the line before looked at the click's event
        act("click 50 15"),
        fails("expect no event", clickEvent),
        fails("expect event 0x000100E6", "no event"),  // claimed by the line before
        act("set 2900=845"),                           // read by no gauge: said, and run
        act("passes 1"),
        holds("expect Tavrin 1 text \" 81\""),
    };
    const size_t unreadSet = 13;
    std::string file = "gauge Quillet Tavrin\n", input;
    for (const Step& step : steps) {
        file += step.line + "\n";
        input += step.line + "\n";
    }
    const std::string scenario = writeTextFile(toolPaths().scratch + "/set-forms.txt", file);
    const std::string unread = "no gauge on the panel reads variable 2900 (they read 318)";
    const std::string modules = folderOf(toolPaths().quillet);

    // run: each step's line is its index + 2, after the gauge line.
    const std::string out = freshFolder("set-forms");
    ToolRun run = runPanelhost({"run", scenario, "--modules", modules, "--out", out});
    ASSERT_EQ(run.exitCode, expectationFailed) << run.out << run.err;
    run.err = withUnixLineEnds(run.err);
    std::vector<ExpectedVerdict> verdicts;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].judged) verdicts.push_back({static_cast<int>(i) + 2, steps[i].met, steps[i].got});
    expectVerdicts(run, scenario, readTextFile(out + "/report.html"), verdicts);
    EXPECT_NE(run.err.find("panelhost run: warning: " + scenario + ":" + std::to_string(unreadSet + 2) +
                           ": `set 2900=845`: " + unread + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("warning:"), run.err.rfind("warning:")) << "one warning only: " << run.err;
    EXPECT_EQ(lastLine(run.out), pointsToCheck) << run.out;

    // live, headless: each step's line is its index + 1 on standard input;
    // --set is judged once the gauge has started.
    ToolRun live = runPanelhost({"live", toolPaths().quillet, "--set", "318=1", "--set", "77=1"}, input + "quit\n");
    ASSERT_EQ(live.exitCode, expectationFailed) << live.out << live.err;
    live.out = withUnixLineEnds(live.out);
    live.err = withUnixLineEnds(live.err);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].judged) continue;
        SCOPED_TRACE(steps[i].line);
        const std::string failure = "expectation failed: standard input:" + std::to_string(i + 1) + ": expected ";
        if (steps[i].met)
            EXPECT_EQ(live.out.find(failure), std::string::npos) << live.out;
        else
            EXPECT_NE(live.out.find(failure + steps[i].line.substr(7) + ", got " + steps[i].got + "\n"),
                      std::string::npos)
                << live.out;
    }
    EXPECT_NE(live.err.find("panelhost live: warning: --set: no gauge on the panel reads variable 77 (they read 318)\n"),
              std::string::npos)
        << live.err;
    EXPECT_NE(live.err.find("panelhost live: warning: standard input:" + std::to_string(unreadSet + 1) +
                            ": `set 2900=845`: " + unread + "\n"),
              std::string::npos)
        << live.err;
    EXPECT_EQ(live.err.find("variable 318"), std::string::npos) << live.err;
}

// The warning plays on pass 59 (see warning_scenario.txt) and lasts 1.3 s.
// Paced by the captured sound the capture is judged; unpaced, the play calls.
TEST(ScenarioRun, ExpectationsOfTheSoundByTheCaptureAndByThePlayCalls) {
    const std::string scenario = writeTextFile(toolPaths().scratch + "/expect-sound.txt",
                                               "gauge Brenlow\n"                 // 1
                                               "set 331 0\n"                     // 2
                                               "passes 30\n"                     // 3
                                               "expect sound quiet\n"            // 4
                                               "expect sound playing\n"          // 5
                                               "expect Brenlow 1 hidden\n"       // 6
                                               "expect Brenlow 1 text \"\"\n"    // 7
                                               "expect Brenlow 1 colour red\n"   // 8
                                               "set 60 1\n"                      // 9
                                               "passes 29\n"                     // 10
                                               "expect sound playing\n"          // 11
                                               "set 60 0\n"                      // 12
                                               "passes 9\n"                      // 13
                                               "expect sound quiet\n"            // 14
                                               "passes 36\n"                     // 15
                                               "expect sound quiet\n");          // 16
    const bool captured = std::getenv("PANELHOST_SOUND_CAPTURE") != nullptr;
    for (const bool unpaced : {false, true}) {
        SCOPED_TRACE(unpaced ? "unpaced" : "paced");
        const std::string out = freshFolder(unpaced ? "expect-sound-unpaced" : "expect-sound");
        std::vector<std::string> arguments = {"run", scenario, "--modules", folderOf(toolPaths().brenlow), "--out", out};
        if (unpaced) arguments.push_back("--unpaced");
        const ToolRun run = runPanelhost(arguments);
        ASSERT_EQ(run.exitCode, expectationFailed) << run.out << run.err;
        const std::string how = !unpaced && captured ? "(in the captured sound at " : "(by the play calls)";
        expectVerdicts(run, scenario, readTextFile(out + "/report.html"),
                       {{4, true, ""},
                        {5, false, "quiet " + how},
                        {6, true, ""},
                        {7, true, ""},
                        {8, false, "green (hidden, so not drawn)"},
                        {11, true, ""},
                        {14, false, "playing " + how},  // half a second after the play
                        {16, true, ""}});
    }
}

}  // namespace
