/*
 * Turns a finished RunRecord into one HTML page: a summary, the panel, the sound, a timeline, the
 * steps and the trace, each built as a string by a helper and joined in order by reportHtml(). The
 * helpers read the record without changing it and find expectations and snapshots through the
 * indices held in its entries. The sections are tied together by element ids, such as step-N and
 * trace-line-N, so an id and the links to it must change together. keepTrace() fills the trace
 * fields beforehand, and traceTable() relies on the fold position it stores.
 */
#include "run_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/html_text.h"
#include "common/text_format.h"
#include "common/text_lines.h"
#include "stand_in/record_names.h"
#include "state_summary.h"

namespace {

// A text as a gauge showed it, or as an expectation gives or got it: every
// blank kept, since "  0" and " 0" are different readouts.
std::string exactText(const std::string& text) { return "<span class=exact>" + escapeHtml(text) + "</span>"; }

// Gives a fixed number of decimals, so fixed(2.5, 3) is "2.500". snprintf stops at the end of the
// buffer, so a huge value is cut at 39 characters rather than written past it.
std::string fixed(double value, int decimals) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Only a count of exactly 1 takes the singular: 0 gives "0 passes".
std::string plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Text is #1a1a1a and #4d4d4d on white (17:1 and 8.5:1); the marks of met and
// failed are #0b6623 and #a3001b (7:1 and 8:1). Swatches and the pictures'
// black keep their colours in print.
const char style[] = R"(
body { font-family: sans-serif; margin: 1.5em; max-width: 72em; color: #1a1a1a; background: #fff; line-height: 1.4; }
h1 { font-size: 1.5em; margin-bottom: 0.3em; } h2 { font-size: 1.2em; margin-top: 2em; } h3 { font-size: 1.05em; margin: 0 0 0.3em; }
a { color: #0645ad; }
.quiet { color: #4d4d4d; font-size: 0.9em; }
.met { color: #0b6623; } .failed { color: #a3001b; font-weight: bold; }
.verdict { font-size: 1.1em; font-weight: bold; }
.counts { display: flex; flex-wrap: wrap; gap: 0.5em 2em; margin: 0.5em 0; padding: 0; }
.counts div { min-width: 8em; } .counts dt { color: #4d4d4d; font-size: 0.85em; } .counts dd { margin: 0; font-size: 1.3em; }
.toc { display: flex; flex-wrap: wrap; gap: 0.2em 1.2em; padding-left: 0; list-style: none; }
.step { display: flex; flex-wrap: wrap; gap: 1em 2em; align-items: flex-start; border-top: 1px solid #999; padding: 1em 0; }
.step > div { min-width: 0; flex: 1 1 22em; } .step > figure { margin: 0; flex: 0 1 auto; max-width: 100%; }
.step img { image-rendering: pixelated; image-rendering: crisp-edges; background: #000; max-width: 100%; height: auto; }
.stepnumber { display: inline-block; min-width: 2.2em; font-weight: bold; }
table { border-collapse: collapse; font-size: 0.9em; margin: 0.4em 0; }
td, th { padding: 0.15em 0.6em; text-align: left; vertical-align: top; overflow-wrap: anywhere; }
th { font-weight: normal; color: #4d4d4d; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; border: 1px solid #4d4d4d; vertical-align: middle; }
.expectations { list-style: none; padding-left: 0; margin: 0.4em 0; }
.expectations li { margin: 0.1em 0; }
.note { font-style: italic; }
.problem { color: #a3001b; }
code { overflow-wrap: anywhere; }
.exact { white-space: pre-wrap; }
svg { display: block; width: 100%; height: auto; max-width: 60em; }
svg text { font-family: sans-serif; font-size: 11px; fill: #1a1a1a; }
.trace td { font-family: monospace; font-size: 0.95em; }
.trace th[scope=rowgroup] { color: #1a1a1a; font-weight: bold; padding-top: 0.6em; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print { body { margin: 0; } a { color: #1a1a1a; } details { display: block; } }
)";

// Lets a click on a mark of the timeline move the player there.
const char seekScript[] = R"(
document.querySelectorAll('[data-seek]').forEach(function (mark) {
  mark.addEventListener('click', function () {
    var player = document.querySelector('audio');
    if (player) player.currentTime = parseFloat(mark.getAttribute('data-seek'));
  });
});
)";

// Joins the gauges' descriptions with "; " to make the picture's alternative text. The result is
// plain text, so the caller has to escape it before it goes into the attribute.
std::string pictureWords(const SnapshotRecord& snapshot) {
    std::string words;
    for (const GaugeState& state : snapshot.states) words += (words.empty() ? "" : "; ") + describeGaugeState(state);
    return "The panel: " + words;
}

std::string timeWords(const RunRecord& run, int pass, double seconds) {
    std::string words = "after " + plural(static_cast<size_t>(pass), "pass", "passes") + ", ";
    if (run.paced) return words + "at " + fixed(seconds, 2) + " s";
    return words + fixed(seconds, 2) + " s into the scenario (not paced: passes ÷ rate plus waits)";
}

std::string variableTable(const SnapshotRecord& snapshot, const std::map<uint32_t, std::string>& names) {
    std::string html = "<table><caption class=quiet>variables</caption><tr><th scope=col>variable</th>"
                       "<th scope=col>value</th></tr>";
    if (snapshot.variables.empty()) html += "<tr><td colspan=2>none set (all read 0)</td></tr>";
    for (const auto& [id, value] : snapshot.variables) {
        // A variable without a known name is still listed, by its number alone.
        auto name = names.find(id);
        html += "<tr><td>" + std::to_string(id) +
                (name == names.end() ? std::string() : " (" + escapeHtml(name->second) + ")") + "</td><td>" +
                escapeHtml(numberWord(value)) + "</td></tr>";
    }
    return html + "</table>";
}

// Each text element as the picture shows it: a hidden one shows nothing, in no colour.
std::string stateTable(const SnapshotRecord& snapshot) {
    std::string html = "<table><caption class=quiet>text elements</caption><tr><th scope=col>gauge</th>"
                       "<th scope=col>#</th><th scope=col>shows</th><th scope=col>colour</th></tr>";
    for (const GaugeState& state : snapshot.states) {
        // The gauge's name stands in the first of its rows only, and its elements are numbered
        // from 1. A gauge with no text elements gets no row.
        for (size_t i = 0; i < state.texts.size(); ++i) {
            const TextState& text = state.texts[i];
            html += "<tr><td>" + escapeHtml(i == 0 ? state.gauge : std::string()) + "</td><td>" +
                    std::to_string(i + 1) + "</td><td>";
            // A hidden element keeps its row, so the numbers of those after it stay the same, and
            // its label is added when it has one. For a shown text, cutWords() runs before
            // escapeHtml(): the other way round, the cut could fall inside an entity such as
            // &amp;amp; and leave half of it in the page.
            if (text.hidden)
                html += "nothing: " + std::string(hiddenWord) +
                        (text.label.empty() ? std::string() : " (" + exactText(text.label) + ")") +
                        "</td><td>not drawn</td></tr>";
            else
                html += "<code class=exact>\"" + escapeHtml(cutWords(text.text, longestShownText)) + "\"</code></td><td><span class=swatch style=\"background:" +
                        colourHex(text.colour) + "\"></span> " + escapeHtml(colourName(text.colour)) + "</td></tr>";
        }
    }
    return html + "</table>";
}

// Lists the expectations that belong to one entry. The entry holds indices into run.expectations,
// which must be in range, since they are not checked here. An entry without expectations gives an
// empty string, so callers can add the result without asking first and no empty list appears.
std::string expectationList(const RunRecord& run, const ReportEntry& entry) {
    if (entry.expectations.empty()) return std::string();
    std::string html = "<ul class=expectations aria-label=\"expectations\">";
    for (int index : entry.expectations) {
        const ExpectationRecord& result = run.expectations[static_cast<size_t>(index)];
        // What the gauge really showed is added for a failed expectation only, with its blanks
        // kept, since a difference of one blank can be the whole failure.
        html += "<li id=\"expect-line-" + std::to_string(result.line) + "\" class=" + (result.met ? "met" : "failed") +
                ">" + (result.met ? "&#10003; met: " : "&#10007; FAILED: ") + "<code class=exact>expect " +
                escapeHtml(result.what) + "</code>" +
                (result.met ? std::string() : ", got " + exactText(result.got)) +
                " <span class=quiet>(line " + std::to_string(result.line) + ")</span></li>";
    }
    return html + "</ul>";
}

std::string traceLinks(const RunRecord& run, const ReportEntry& entry) {
    std::vector<int> lines;
    for (const TraceEntry& line : run.trace) {
        const int at = line.when.line;
        if (at >= entry.firstLine && at <= entry.line && std::find(lines.begin(), lines.end(), at) == lines.end())
            lines.push_back(at);
    }
    if (lines.empty()) return std::string();
    std::string html = "<p class=quiet>Service calls: ";
    for (size_t i = 0; i < lines.size(); ++i)
        html += std::string(i ? ", " : "") + "<a href=\"#trace-line-" + std::to_string(lines[i]) + "\">line " +
                std::to_string(lines[i]) + "</a>";
    return html + "</p>";
}

// The name goes in as HTML, so callers escape it first unless it is a fixed word.
std::string stepHeading(const ReportEntry& entry, const std::string& name) {
    return "<span class=stepnumber>" + std::to_string(entry.number) + ".</span> " + name;
}

std::string entryHtml(const RunRecord& run, const ReportEntry& entry) {
    const std::string id = "step-" + std::to_string(entry.number);
    // A line of 0 stands for a failure before any scenario line ran, so the text then says that
    // the gauges were starting instead of naming a line.
    if (entry.kind == ReportEntry::Kind::failure)
        return "<section class=\"step problem\" id=failure aria-label=\"the step where a gauge failed\"><div><p><strong>" +
               stepHeading(entry, escapeHtml(entry.text)) + "</strong></p><p class=quiet>" +
               (entry.line ? "line " + std::to_string(entry.line) : std::string("while the gauges started")) +
               "; the rest of the scenario was not run</p>" + traceLinks(run, entry) + "</div></section>\n";
    if (entry.kind != ReportEntry::Kind::snapshot) {
        std::string html = "<section class=step id=\"" + id + "\" aria-label=\"step " + std::to_string(entry.number) +
                           "\"><div>";
        // Notes and clicks show their own text, while a group of expectations has the fixed
        // heading "Expectations". The rest of the section is the same for all of them.
        if (entry.kind != ReportEntry::Kind::expectations)
            html += "<p class=note>" + stepHeading(entry, escapeHtml(entry.text)) + "</p>";
        else
            html += "<p>" + stepHeading(entry, "Expectations") + "</p>";
        html += expectationList(run, entry) + "<p class=quiet>line " + std::to_string(entry.line) + "</p>" +
                traceLinks(run, entry) + "</div></section>\n";
        return html;
    }
    const SnapshotRecord& snapshot = run.snapshots[static_cast<size_t>(entry.snapshot)];
    // Small panels are enlarged more: a width of 200 is shown at 600 pixels and one of 201 at 402.
    // Only the size attributes change; the embedded PNG stays as it is, and the style sheet keeps
    // its pixels sharp.
    const int scale = snapshot.width <= 200 ? 3 : 2;
    // Past the first mostEmbeddedSnapshots the picture is its file, linked, so the page stays bounded.
    const std::string picture =
        snapshot.png.empty()
            ? "<p><a href=\"" + escapeHtml(snapshot.file) + "\">" + escapeHtml(snapshot.file) +
                  "</a> (not embedded: a report embeds at most " + std::to_string(mostEmbeddedSnapshots) +
                  " snapshots, " + std::to_string(mostEmbeddedPictureBytes >> 20) + " MiB of pictures)</p>"
            : "<img alt=\"" + escapeHtml(pictureWords(snapshot)) + "\" width=" + std::to_string(snapshot.width * scale) +
                  " height=" + std::to_string(snapshot.height * scale) + " src=\"data:image/png;base64," +
                  base64(snapshot.png) + "\">";
    // The heading's id is built from the step's id and named in aria-labelledby, so the section
    // takes its name from the heading. Both must keep the same ending.
    std::string html = "<section class=step id=\"" + id + "\" aria-labelledby=\"" + id + "-heading\"><figure>" + picture +
                       "</figure><div><h3 id=\"" + id + "-heading\">" + stepHeading(entry, escapeHtml(snapshot.name)) +
                       "</h3>";
    if (!snapshot.caption.empty()) html += "<p>" + escapeHtml(snapshot.caption) + "</p>";
    html += expectationList(run, entry);
    html += "<p class=quiet>" + escapeHtml(timeWords(run, snapshot.pass, snapshot.seconds)) + "; line " +
            std::to_string(snapshot.line) + "; <a href=\"" + escapeHtml(snapshot.file) + "\">" +
            escapeHtml(snapshot.file) + "</a></p>";
    html += stateTable(snapshot) + variableTable(snapshot, run.variableNames) + traceLinks(run, entry) +
            "</div></section>\n";
    return html;
}

// --- the timeline ---

constexpr double plotLeft = 70, plotWidth = 700, svgWidth = 805;

// One decimal is a tenth of a unit in the drawing, which keeps the long paths short without a
// visible shift.
std::string svgNumber(double value) { return fixed(value, 1); }

// The waveform: the loudest and the softest sample of each column of a plot `seconds` long.
std::string waveformPath(const PcmSound& sound, double seconds, double top, double height) {
    if (sound.samples.empty() || seconds <= 0) return std::string();
    // Samples of the channels lie interleaved, so a frame is one sample of each: 88200 samples in
    // two channels are 44100 frames.
    const size_t frames = sound.samples.size() / sound.channels;
    const int columns = static_cast<int>(plotWidth);
    std::string path;
    const double middle = top + height / 2;
    for (int column = 0; column < columns; ++column) {
        // Each column covers an equal share of the time. With 7 seconds at 44100 Hz a column is
        // 0.01 s, so column 0 takes frames 0 to 440 and column 1 starts at 441. The end is capped
        // at the number of frames, and a column that is left with none is skipped.
        const size_t first = static_cast<size_t>(column / plotWidth * seconds * sound.sampleRate);
        const size_t last = std::min(frames, static_cast<size_t>((column + 1) / plotWidth * seconds * sound.sampleRate));
        if (first >= last) continue;
        // Starting both at 0 ties each stroke to the middle line, even where the samples of a
        // column all lie on one side of it.
        int low = 0, high = 0;
        for (size_t frame = first; frame < last; ++frame) {
            // Only the first channel is drawn.
            const int sample = sound.samples[frame * sound.channels];
            low = std::min(low, sample);
            high = std::max(high, sample);
        }
        const double x = plotLeft + column + 0.5;
        // SVG counts y downwards, so the loudest sample is taken away from the middle. Dividing by
        // 32768 maps 16-bit samples to the range from -1 to just under 1. The stroke is kept at
        // least 0.5 long, so silence shows as a thin line: with the middle at 62 it runs from 62.0
        // to 62.5.
        const double y1 = middle - high / 32768.0 * (height / 2);
        const double y2 = std::max(middle - low / 32768.0 * (height / 2), y1 + 0.5);
        path += "M" + svgNumber(x) + " " + svgNumber(y1) + "V" + svgNumber(y2);
    }
    return path;
}

// Draws the sound, the plays and the snapshots on one time axis. The text rows sit at fixed
// distances below the plot, the lowest at 132 of the 136 units in the viewBox, so another row
// needs a taller viewBox.
std::string soundTimeline(const RunRecord& run) {
    // The axis reaches to the latest of the sound's end, the snapshots and the plays, so that no
    // mark falls outside the plot. An empty run gets an axis of 1 second, because xOf divides by
    // this length.
    double seconds = run.sound.seconds();
    for (const SnapshotRecord& snapshot : run.snapshots) seconds = std::max(seconds, snapshot.seconds);
    for (const PlayRecord& play : run.plays) seconds = std::max(seconds, play.seconds);
    if (seconds <= 0) seconds = 1;
    const double top = 22, height = 80;
    // Maps a time to a place in the drawing: on a 10 second axis, 2.5 s lies at 70 + 0.25 * 700 =
    // 245.
    auto xOf = [&](double at) { return plotLeft + at / seconds * plotWidth; };
    const std::string basis = run.paced ? "seconds on the run's clock" : "seconds of scenario time (not paced)";
    std::string svg = "<svg viewBox=\"0 0 " + svgNumber(svgWidth) + " 136\" role=img aria-labelledby=\"sound-title\">"
                      "<title id=\"sound-title\">" +
                      escapeHtml((run.sound.samples.empty() ? std::string("Timeline") : std::string("The captured sound")) +
                                 " against " + basis + ", with " + plural(run.snapshots.size(), "snapshot", "snapshots") +
                                 " and " + plural(run.plays.size(), "play", "plays") + " marked") +
                      "</title>";
    svg += "<rect x=\"" + svgNumber(plotLeft) + "\" y=\"" + svgNumber(top) + "\" width=\"" + svgNumber(plotWidth) +
           "\" height=\"" + svgNumber(height) + "\" fill=\"#f2f2f2\" stroke=\"#4d4d4d\"/>";
    svg += "<text x=\"4\" y=\"" + svgNumber(top + height / 2 + 4) + "\">" +
           (run.sound.samples.empty() ? "no sound" : "sound") + "</text>";
    const std::string path = waveformPath(run.sound, seconds, top, height);
    if (!path.empty()) svg += "<path d=\"" + path + "\" stroke=\"#1f4e79\" stroke-width=\"1\" fill=\"none\"/>";
    // Seconds along the bottom.
    const double step = seconds > 20 ? 5 : seconds > 8 ? 2 : seconds > 3 ? 1 : 0.5;
    for (double at = 0; at <= seconds + 1e-9; at += step)
        svg += "<text x=\"" + svgNumber(xOf(at)) + "\" y=\"" + svgNumber(top + height + 14) +
               "\" text-anchor=\"middle\">" + numberWord(at) + "</text>";
    svg += "<text x=\"4\" y=\"" + svgNumber(top + height + 14) + "\">" + (run.paced ? "s" : "s, unpaced") +
           "</text><text x=\"4\" y=\"" + svgNumber(top + height + 30) + "\">step</text>";
    for (const PlayRecord& play : run.plays) {
        const double x = xOf(play.seconds);
        // A triangle 10 wide and 8 high, with its tip at the time of the play and just above the
        // plot. seekScript finds it by data-seek, which has three decimals so that the player
        // lands closer than the two shown in the title.
        svg += "<path data-seek=\"" + fixed(play.seconds, 3) + "\" d=\"M" + svgNumber(x - 5) + " " + svgNumber(top - 9) +
               "h10l-5 8z\" fill=\"#a3001b\"><title>" +
               escapeHtml(play.gauge + " played a sound in pass " + std::to_string(play.pass) + ", at " +
                          fixed(play.seconds, 2) + " s") +
               "</title></path>";
    }
    for (size_t i = 0; i < run.snapshots.size(); ++i) {
        const SnapshotRecord& snapshot = run.snapshots[i];
        const double x = xOf(snapshot.seconds);
        // Looks for the entry that refers to this snapshot by its index, since the record of a
        // snapshot does not hold its step number. This `step` hides the spacing of the same name
        // above.
        int step = 0;
        for (const ReportEntry& entry : run.entries)
            if (entry.snapshot == static_cast<int>(i)) step = entry.number;
        svg += "<a href=\"#step-" + std::to_string(step) + "\" data-seek=\"" + fixed(snapshot.seconds, 3) +
               "\"><title>" + escapeHtml("step " + std::to_string(step) + ": snapshot " + snapshot.name + ", at " +
                                         fixed(snapshot.seconds, 2) + " s") +
               "</title><line x1=\"" + svgNumber(x) + "\" x2=\"" + svgNumber(x) + "\" y1=\"" + svgNumber(top) +
               "\" y2=\"" + svgNumber(top + height) + "\" stroke=\"#1a1a1a\" stroke-dasharray=\"3 2\"/><text x=\"" +
               svgNumber(x) + "\" y=\"" + svgNumber(top + height + 30) + "\" text-anchor=\"middle\">" +
               std::to_string(step) + "</text></a>";
    }
    return svg + "</svg>";
}

// One variable's value against the pass, as a stepped line from pass 0 to the last.
std::string variablePlot(const RunRecord& run, uint32_t id, const std::string& name) {
    std::vector<std::pair<int, double>> points = {{0, 0.0}};  // a variable not set reads 0
    for (const VariableChange& change : run.changes)
        if (change.id == id) {
            // Of several changes in one pass the last one counts, and a change in pass 0 replaces
            // the starting 0. Changes (0, 5), (3, 1) and (3, 2) leave the points (0, 5) and (3,
            // 2). This relies on run.changes being in the order of the passes.
            if (points.back().first == change.pass)
                points.back().second = change.value;
            else
                points.push_back({change.pass, change.value});
        }
    // The range starts from 0, so 0 is on the scale whatever the values are: 100 to 120 is drawn
    // on a scale from 0 to 120.
    double low = 0, high = 0;
    for (const auto& point : points) {
        low = std::min(low, point.second);
        high = std::max(high, point.second);
    }
    // Both ends are equal only when the value stayed 0. A range of 1 then keeps yOf from dividing
    // by zero, and the line lies along the bottom.
    if (high == low) high = low + 1;
    const double top = 8, height = 40;
    // At least one pass is assumed, because xOf divides by the number.
    const int passes = std::max(run.passes, 1);
    auto xOf = [&](int pass) { return plotLeft + static_cast<double>(pass) / passes * plotWidth; };
    // Turned over because y grows downwards: the highest value lies at 8, the lowest at 48.
    auto yOf = [&](double value) { return top + (high - value) / (high - low) * height; };
    const std::string title = std::to_string(id) + " (" + name + ")";
    std::string svg = "<svg viewBox=\"0 0 " + svgNumber(svgWidth) + " 64\" role=img aria-label=\"" +
                      escapeHtml("Variable " + title + " against the pass, from " + numberWord(low) + " to " +
                                 numberWord(high)) +
                      "\"><text x=\"" + svgNumber(plotLeft - 4) + "\" y=\"" + svgNumber(top + 4) +
                      "\" text-anchor=\"end\">" + escapeHtml(numberWord(high)) + "</text><text x=\"" +
                      svgNumber(plotLeft - 4) + "\" y=\"" + svgNumber(top + height) + "\" text-anchor=\"end\">" +
                      escapeHtml(numberWord(low)) + "</text>";
    svg += "<rect x=\"" + svgNumber(plotLeft) + "\" y=\"" + svgNumber(top) + "\" width=\"" + svgNumber(plotWidth) +
           "\" height=\"" + svgNumber(height) + "\" fill=\"#f2f2f2\" stroke=\"#999\"/>";
    // H runs level at the old value up to the pass of the change, and V then jumps to the new one.
    // The H after the loop carries the last value on to the end of the run.
    std::string path = "M" + svgNumber(xOf(0)) + " " + svgNumber(yOf(points[0].second));
    for (size_t i = 1; i < points.size(); ++i)
        path += "H" + svgNumber(xOf(points[i].first)) + "V" + svgNumber(yOf(points[i].second));
    path += "H" + svgNumber(xOf(passes));
    svg += "<path d=\"" + path + "\" stroke=\"#1f4e79\" stroke-width=\"2\" fill=\"none\"/>";
    for (const SnapshotRecord& snapshot : run.snapshots) {
        const double x = xOf(snapshot.pass);
        svg += "<line x1=\"" + svgNumber(x) + "\" x2=\"" + svgNumber(x) + "\" y1=\"" + svgNumber(top) + "\" y2=\"" +
               svgNumber(top + height) + "\" stroke=\"#1a1a1a\" stroke-dasharray=\"3 2\"/>";
    }
    svg += "<text x=\"" + svgNumber(plotLeft + plotWidth + 4) + "\" y=\"" + svgNumber(top + height) + "\">" +
           std::to_string(passes) + "</text>";
    return "<figure><figcaption class=quiet>" + escapeHtml(title) + ", pass 0 to " + std::to_string(passes) +
           "</figcaption>" + svg + "</svg></figure>";
}

// Puts the sound's timeline above a plot for each variable that has a name, whether it changed or
// not. The words about moving the player appear under the same conditions as the audio element in
// reportHtml(): a sound file that is not silent.
std::string timelineHtml(const RunRecord& run) {
    std::string html = "<h2 id=timeline>Timeline</h2>\n" + soundTimeline(run) +
                       "<p class=quiet>Dashed lines: the snapshots, by step number (a click goes to the step" +
                       std::string(run.soundFile.empty() || run.silent ? "" : " and moves the player there") +
                       "). Triangles: each play of a sound.</p>\n";
    for (const auto& [id, name] : run.variableNames) html += variablePlot(run, id, name) + "\n";
    return html;
}

// --- the trace ---

struct TraceGroup {
    // The lines are pointers into run.trace, so the groups hold only while that vector stays
    // unchanged.
    TraceContext when;
    std::vector<const TraceEntry*> lines;
};

// Compares the whole context, so two passes of the same scenario line are different steps.
// traceTable() joins those later, and only if their calls agree.
bool sameStep(const TraceContext& a, const TraceContext& b) {
    return a.kind == b.kind && a.line == b.line && a.pass == b.pass && a.x == b.x && a.y == b.y && a.name == b.name;
}

// The calls must agree in gauge, text and order. Their contexts are left out on purpose, since the
// passes being compared differ there.
bool sameCalls(const TraceGroup& a, const TraceGroup& b) {
    if (a.lines.size() != b.lines.size()) return false;
    for (size_t i = 0; i < a.lines.size(); ++i)
        if (a.lines[i]->gauge != b.lines[i]->gauge || a.lines[i]->call != b.lines[i]->call) return false;
    return true;
}

// The pass of a group of calls, -1 when they were not made in one.
int passOf(const TraceContext& when) { return when.kind == TraceContext::Kind::pass ? when.pass : -1; }

// The calls a run did not keep, between its first and its last.
std::string foldRow(const RunRecord& run) {
    // The row is a tbody of its own, because it goes between the bodies of two groups in the
    // table.
    return "<tbody id=trace-folded><tr><th scope=rowgroup colspan=2>" +
           escapeHtml("... " + plural(static_cast<size_t>(run.traceFolded), "call", "calls") + " folded, from " + run.traceFoldedFrom +
                      " (the trace keeps the first " + std::to_string(traceKeptFirst) + " and the last " +
                      std::to_string(traceKeptLast) + ")") +
           "</th></tr></tbody>";
}

// Works in two rounds. The first cuts the trace into groups of neighbouring calls with the same
// context, and the second writes the groups, showing a run of passes with equal calls once.
// foldGroup carries the place of the folded calls from one round to the other, as the number of
// the group they come before.
std::string traceTable(const RunRecord& run) {
    std::vector<TraceGroup> groups;
    size_t foldGroup = SIZE_MAX;  // the group the fold comes before
    for (size_t at = 0; at < run.trace.size(); ++at) {
        const TraceEntry& line = run.trace[at];
        // The first call after the fold starts a new group even in the same step as the call
        // before it. Otherwise calls from both sides of the gap would stand together as if nothing
        // were missing.
        const bool fold = run.traceFolded && at == run.traceFoldAt;
        if (fold) foldGroup = groups.size();
        if (groups.empty() || fold || !sameStep(groups.back().when, line.when)) groups.push_back(TraceGroup{line.when, {}});
        groups.back().lines.push_back(&line);
    }
    // When no call follows the fold, the loop does not reach its position, so the row goes after
    // the last group. Without a fold the value stays SIZE_MAX, which matches no group.
    if (run.traceFolded && foldGroup == SIZE_MAX) foldGroup = groups.size();
    std::string html = "<table class=trace><thead><tr><th scope=col>gauge</th><th scope=col>call</th></tr></thead>";
    std::vector<int> anchored;
    for (size_t i = 0; i < groups.size();) {
        // A run of passes of one step that made the same calls is shown once.
        size_t end = i + 1;
        const int firstPass = passOf(groups[i].when);
        // A run goes on while the scenario line is the same, the pass numbers rise by one and the
        // calls agree. A pass without calls has no group, so it leaves a gap in the numbers and
        // ends the run. The run also stops at foldGroup, because the fold row is written only when
        // a run starts there.
        if (firstPass >= 0)
            while (end < groups.size() && end != foldGroup && groups[end].when.line == groups[i].when.line &&
                   passOf(groups[end].when) == firstPass + static_cast<int>(end - i) && sameCalls(groups[i], groups[end]))
                ++end;
        const int line = groups[i].when.line;
        std::string id;
        // Only the first group of a line gets the id, as an id may occur once in a page. Groups
        // joined into one run share their line, so joining loses no target.
        if (line > 0 && std::find(anchored.begin(), anchored.end(), line) == anchored.end()) {
            anchored.push_back(line);
            id = " id=\"trace-line-" + std::to_string(line) + "\"";
        }
        std::string heading = groups[i].when.words();
        // With firstPass 3 and three groups joined, the last pass is 3 + 3 - 1 = 5, so the heading
        // reads "passes 3–5".
        if (end - i > 1)
            heading = "line " + std::to_string(line) + ", passes " + std::to_string(firstPass) + "–" +
                      std::to_string(firstPass + static_cast<int>(end - i) - 1) + ": the same " +
                      plural(groups[i].lines.size(), "call", "calls") + " in each";
        if (i == foldGroup) html += foldRow(run);
        html += "<tbody" + id + "><tr><th scope=rowgroup colspan=2>" + escapeHtml(heading) + "</th></tr>";
        for (const TraceEntry* call : groups[i].lines)
            html += "<tr><td>" + escapeHtml(call->gauge) + "</td><td>" + escapeHtml(call->call) + "</td></tr>";
        html += "</tbody>";
        // Goes on behind the whole run, not at the next group, which may already be covered by it.
        i = end;
    }
    if (foldGroup == groups.size()) html += foldRow(run);
    return html + "</table>";
}

// Puts the result first: the verdict on the expectations, then the counts, the details of the run
// and the list of links. Broken host rules get a line of their own, so they show up even under a
// verdict that says all expectations were met.
std::string summaryHtml(const RunRecord& run) {
    size_t failed = 0;
    for (const ExpectationRecord& result : run.expectations) failed += result.met ? 0 : 1;
    const size_t met = run.expectations.size() - failed;
    std::string html = "<section aria-label=\"summary\" id=summary>";
    if (run.expectations.empty())
        html += "<p class=verdict>No expectations in this scenario.</p>";
    else if (failed == 0)
        html += "<p class=\"verdict met\">&#10003; All " + plural(met, "expectation", "expectations") + " met.</p>";
    else
        html += "<p class=\"verdict failed\">&#10007; " + std::to_string(failed) + " of " +
                plural(run.expectations.size(), "expectation", "expectations") + " failed.</p>";
    if (!run.problems.empty())
        html += "<p class=\"verdict failed\">" + plural(run.problems.size(), "broken host rule", "broken host rules") +
                ": see <a href=\"#problems\">below</a>.</p>";
    // The key goes into data-count as a fixed name for the number, so it can be found without
    // relying on the words shown beside it.
    auto count = [](const char* key, const char* words, size_t value) {
        return "<div><dt>" + std::string(words) + "</dt><dd data-count=\"" + key + "\">" + std::to_string(value) +
               "</dd></div>";
    };
    // The service calls are counted by traceTotal and not by the size of run.trace, which lacks
    // the folded ones.
    html += "<dl class=counts>" + count("expectations-met", "expectations met", met) +
            count("expectations-failed", "expectations failed", failed) +
            count("steps", "scenario steps", static_cast<size_t>(run.steps)) +
            count("passes", "update passes", static_cast<size_t>(run.passes)) +
            count("sounds-played", "sounds played", run.plays.size()) +
            count("service-calls", "service calls", static_cast<size_t>(run.traceTotal)) + "</dl>";
    html += "<p class=quiet>Run on " + escapeHtml(run.date) + " by " + escapeHtml(run.version) + " from " +
            escapeHtml(run.scenarioFile) + ": " + std::to_string(run.passes) + " update passes at " +
            numberWord(run.passesPerSecond) + " a second, " + escapeHtml(run.pacing) + ". Files beside this report: " +
            "<a href=\"trace.txt\">trace.txt</a>" +
            (run.soundFile.empty() ? std::string() : ", <a href=\"" + escapeHtml(run.soundFile) + "\">" +
                                                        escapeHtml(run.soundFile) + "</a>") +
            ", the snapshots as PNG.</p>";
    html += "<nav aria-label=\"steps\"><ol class=toc>";
    for (const ReportEntry& entry : run.entries) {
        std::string name;
        switch (entry.kind) {
            case ReportEntry::Kind::snapshot: name = run.snapshots[static_cast<size_t>(entry.snapshot)].name; break;
            case ReportEntry::Kind::expectations: name = "expectations"; break;
            case ReportEntry::Kind::note: name = "note"; break;
            case ReportEntry::Kind::click: name = "click"; break;
            case ReportEntry::Kind::failure: name = "failure"; break;
        }
        // One failed expectation marks the entire step as failed in the list.
        bool entryFailed = false;
        for (int index : entry.expectations) entryFailed |= !run.expectations[static_cast<size_t>(index)].met;
        html += "<li><a href=\"#step-" + std::to_string(entry.number) + "\">" + std::to_string(entry.number) + ". " +
                escapeHtml(name) + "</a>" + (entryFailed ? " <span class=failed>(failed)</span>" : "") + "</li>";
    }
    html += "<li><a href=\"#timeline\">timeline</a></li><li><a href=\"#sound\">sound</a></li>"
            "<li><a href=\"#trace\">trace</a></li></ol></nav></section>\n";
    return html;
}

}  // namespace

// Nothing is put between the entries here, so the line ends have to come from traceFileLine().
std::string traceText(const std::vector<TraceEntry>& trace) {
    std::string text;
    for (const TraceEntry& line : trace) text += traceFileLine(line);
    return text;
}

// Joins the two kept ends of the trace into one list. The fold position is taken between the two
// inserts, when the size equals the number of first calls: with 3 first and 2 last calls it is 3,
// the index of the first call after the gap. It is set even if nothing was folded, so readers must
// look at traceFolded first.
void keepTrace(const BoundedTrace& trace, RunRecord* run) {
    run->trace.assign(trace.first().begin(), trace.first().end());
    run->traceFoldAt = run->trace.size();
    run->trace.insert(run->trace.end(), trace.last().begin(), trace.last().end());
    run->traceTotal = trace.total();
    run->traceFolded = trace.folded();
    run->traceFoldedFrom = trace.folded() ? trace.foldedFrom().words() : std::string();
}

std::string reportHtml(const RunRecord& run) {
    // The policy is made from the same seekScript text that is written between the script tags at
    // the end. Keep the two identical, without added blanks, since a policy that allows an inline
    // script by its hash matches the exact text only. The empty data icon keeps the browser from
    // asking for a favicon.
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">" +
                       contentSecurityPolicyMeta(seekScript) +
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                       escapeHtml(run.title) + "</title><link rel=\"icon\" href=\"data:,\"><style>" + style +
                       "</style></head><body>\n<h1>" + escapeHtml(run.title) + "</h1>\n";
    html += summaryHtml(run);

    html += "<h2>Panel</h2>\n<ul>";
    for (const std::string& gauge : run.gauges) html += "<li>" + escapeHtml(gauge) + "</li>";
    for (const std::string& font : run.fonts) html += "<li>font " + escapeHtml(font) + "</li>";
    html += "</ul>\n";
    if (!run.problems.empty()) {
        html += "<h2 id=problems class=problem>Broken rules</h2><ul>";
        // As in the table of text elements, the cut comes before the escaping. Problems may be
        // four times as long as a shown text.
        for (const std::string& problem : run.problems)
            html += "<li class=problem>" + escapeHtml(cutWords(problem, 4 * longestShownText)) + "</li>";
        html += "</ul>\n";
    }

    html += "<h2 id=sound>Sound</h2>\n";
    // Three cases: without a file there are only words, a silent recording is linked but gets no
    // player, and otherwise the sound is embedded too. The embedded WAV is built from run.sound
    // and not read from the file, and base64 makes it about a third larger, as 3 bytes become 4
    // characters.
    if (run.soundFile.empty())
        html += "<p>" + escapeHtml(run.soundWords) + "</p>\n";
    else if (run.silent)
        html += "<p><strong>silent</strong>: " + escapeHtml(run.soundWords) + " <a href=\"" +
                escapeHtml(run.soundFile) + "\">" + escapeHtml(run.soundFile) + "</a></p>\n";
    else
        html += "<p>" + escapeHtml(run.soundWords) + " <a href=\"" + escapeHtml(run.soundFile) + "\">" +
                escapeHtml(run.soundFile) + "</a></p>\n<audio controls preload=auto aria-label=\"the captured sound\" "
                "src=\"data:audio/wav;base64," + base64(waveFileBytes(run.sound)) + "\"></audio>\n";

    html += timelineHtml(run);

    html += "<h2>Steps</h2>\n";
    for (const ReportEntry& entry : run.entries) html += entryHtml(run, entry);

    // The script comes last in the body, so the marks of the timeline already exist when it looks
    // for them. The summary line names the folded calls only if there are some, and then says that
    // trace.txt has the kept calls instead of every call.
    html += "<h2 id=trace>Trace</h2>\n<details open><summary>" +
            plural(static_cast<size_t>(run.traceTotal), "service call", "service calls") +
            (run.traceFolded ? " (" + std::to_string(run.traceFolded) + " of them folded: the first " +
                                   std::to_string(traceKeptFirst) + " and the last " + std::to_string(traceKeptLast) +
                                   " kept)"
                             : std::string()) +
            " in order, runs of passes that made the same calls shown once (" +
            (run.traceFolded ? "the calls kept" : "every call") + " in <a href=\"trace.txt\">trace.txt</a>)</summary>" + traceTable(run) + "</details>\n<script>" + seekScript +
            "</script>\n</body></html>\n";
    return html;
}
