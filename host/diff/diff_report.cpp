#include "diff_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/html_text.h"
#include "common/text_format.h"
#include "stand_in/record_names.h"

namespace {

constexpr int plotLeft = 160;   // room for the levels' names
constexpr int plotWidth = 640;
constexpr int plotTop = 12;
constexpr int numericHeight = 160;
constexpr int levelHeight = 16;
constexpr int mostNamedLevels = 24;
constexpr size_t mostRunsListed = mostDiffRunsKept;

const char beforeStroke[] = "#1f5fbf";
const char afterStroke[] = "#b34700";

// A whole text that is a number, blanks around it allowed ("  0", " -1").
bool numberIn(const std::string& text, double* value) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str() + first, &end);
    while (*end == ' ') ++end;
    return end != text.c_str() + first && *end == 0;
}

// Where a curve's points lie on the plot's height: by the number each text
// is, when every one is a number shown in one colour; else one level for
// each thing shown, in the order first seen.
struct Levels {
    bool numeric = true;
    double low = 0, high = 0;
    std::vector<std::string> names;  // the levels, when not numeric
    int height = numericHeight;

    double of(const ElementShow& show) const {
        if (numeric) {
            double value = 0;
            numberIn(show.text, &value);
            return high > low ? (value - low) / (high - low) : 0.5;
        }
        const std::string name = describeShown(show.text, show.colour, show.hidden);
        const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        return names.size() > 1 ? static_cast<double>(at) / static_cast<double>(names.size() - 1) : 0.5;
    }
};

Levels levelsOf(const TransferCurve& curve) {
    Levels levels;
    bool first = true;
    uint32_t colour = 0;
    for (const std::vector<ElementShow>* shows : {&curve.before, &curve.after})
        for (const ElementShow& show : *shows) {
            double value = 0;
            if (show.hidden || !numberIn(show.text, &value) || (!first && show.colour != colour)) {
                levels.numeric = false;
                break;
            }
            levels.low = first ? value : std::min(levels.low, value);
            levels.high = first ? value : std::max(levels.high, value);
            colour = show.colour;
            first = false;
        }
    if (first) levels.numeric = false;
    if (levels.numeric) return levels;
    for (const std::vector<ElementShow>* shows : {&curve.before, &curve.after})
        for (const ElementShow& show : *shows) {
            const std::string name = describeShown(show.text, show.colour, show.hidden);
            if (std::find(levels.names.begin(), levels.names.end(), name) == levels.names.end())
                levels.names.push_back(name);
        }
    levels.height = std::max<int>(levelHeight, std::min<int>(400, levelHeight * static_cast<int>(levels.names.size())));
    return levels;
}

std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

double xOfIndex(size_t index, size_t count) {
    return plotLeft + (count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0.5) * plotWidth;
}

// A step line through the shows: flat while a build shows one thing, a rise
// or fall where it changes, so 40,001 values take as many points as changes.
std::string stepPoints(const std::vector<ElementShow>& shows, const Levels& levels) {
    std::string points;
    double previous = 0;
    for (size_t i = 0; i < shows.size(); ++i) {
        if (i > 0 && shows[i] == shows[i - 1] && i + 1 < shows.size()) continue;
        const double x = xOfIndex(i, shows.size());
        const double y = plotTop + (1.0 - levels.of(shows[i])) * levels.height;
        if (i > 0) points += coordinate(x) + "," + coordinate(previous) + " ";
        points += coordinate(x) + "," + coordinate(y) + " ";
        previous = y;
    }
    return points;
}

std::string transferSvg(const VariableTransfer& transfer, const TransferCurve& curve) {
    const Levels levels = levelsOf(curve);
    const size_t count = transfer.values.size();
    const int height = plotTop + levels.height + 34;
    std::string svg = "<svg viewBox=\"0 0 " + std::to_string(plotLeft + plotWidth + 20) + " " + std::to_string(height) +
                      "\" role=img aria-label=\"" + escapeHtml(curve.element) + " against variable " +
                      std::to_string(transfer.id) + ", old build solid, new build dashed\">";
    // The stretches where the builds differ, shaded.
    for (size_t i = 0; i < count;) {
        if (!transfer.differs[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < count && transfer.differs[last + 1]) ++last;
        const double half = count > 1 ? plotWidth / static_cast<double>(count - 1) / 2 : 4;
        const double x = xOfIndex(i, count) - half;
        svg += "<rect class=differs x=\"" + coordinate(x) + "\" y=\"" + std::to_string(plotTop) + "\" width=\"" +
               coordinate(std::max(2.0, xOfIndex(last, count) + half - x)) + "\" height=\"" +
               std::to_string(levels.height) + "\"/>";
        i = last + 1;
    }
    svg += "<line class=axis x1=\"" + std::to_string(plotLeft) + "\" y1=\"" + std::to_string(plotTop + levels.height) +
           "\" x2=\"" + std::to_string(plotLeft + plotWidth) + "\" y2=\"" + std::to_string(plotTop + levels.height) + "\"/>";
    const std::string below = std::to_string(plotTop + levels.height + 16);
    svg += "<text x=\"" + std::to_string(plotLeft) + "\" y=\"" + below + "\">" + numberWord(transfer.values.front()) +
           "</text><text x=\"" + std::to_string(plotLeft + plotWidth) + "\" y=\"" + below +
           "\" text-anchor=end>" + numberWord(transfer.values.back()) + "</text>";
    auto levelLabel = [&](double fraction, const std::string& words) {
        svg += "<text x=\"" + std::to_string(plotLeft - 8) + "\" y=\"" +
               coordinate(plotTop + (1.0 - fraction) * levels.height + 4) + "\" text-anchor=end>" + escapeHtml(words) +
               "</text>";
    };
    if (levels.numeric) {
        levelLabel(1, numberWord(levels.high));
        if (levels.high > levels.low) levelLabel(0, numberWord(levels.low));
    } else if (levels.names.size() <= static_cast<size_t>(mostNamedLevels)) {
        for (size_t i = 0; i < levels.names.size(); ++i)
            levelLabel(levels.names.size() > 1 ? static_cast<double>(i) / static_cast<double>(levels.names.size() - 1) : 0.5,
                       levels.names[i]);
    }
    if (!curve.before.empty())
        svg += "<polyline class=before points=\"" + stepPoints(curve.before, levels) + "\"/>";
    if (!curve.after.empty())
        svg += "<polyline class=after points=\"" + stepPoints(curve.after, levels) + "\"/>";
    return svg + "</svg>";
}

std::string pictureFigure(const std::vector<uint8_t>& png, int width, int height, const std::string& build,
                          const DifferencePicture& picture) {
    return "<figure><img src=\"data:image/png;base64," + base64(png) + "\" width=" + std::to_string(width) +
           " height=" + std::to_string(height) + " alt=\"The " + build + " build at " + escapeHtml(picture.inputs) +
           "\"><figcaption>" + build + "</figcaption></figure>";
}

}  // namespace

std::string diffReportHtml(const DiffRecord& record) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8>" + contentSecurityPolicyMeta(std::string()) +
        "<title>panelhost diff</title><style>\n"
        "body { font-family: sans-serif; margin: 2em; color: #1a1a1a; background: #fff; max-width: 62em; }\n"
        "code, .exact { white-space: pre-wrap; }\n"
        ".summary td { padding: 0.1em 1em 0.1em 0; }\n"
        "svg { display: block; width: 100%; height: auto; max-width: 52em; }\n"
        "svg text { font-family: sans-serif; font-size: 11px; fill: #1a1a1a; }\n"
        ".before { fill: none; stroke: " + std::string(beforeStroke) + "; stroke-width: 2; }\n"
        ".after { fill: none; stroke: " + std::string(afterStroke) + "; stroke-width: 2; stroke-dasharray: 5 4; }\n"
        ".axis { stroke: #666; }\n.differs { fill: #f9d4d4; }\n"
        ".pair { display: flex; gap: 2em; flex-wrap: wrap; }\nfigure { margin: 0.5em 0; }\n"
        "img { image-rendering: pixelated; border: 1px solid #999; }\n"
        ".runs td { padding: 0.1em 1em 0.1em 0; vertical-align: top; }\n"
        ".legend-before { color: " + std::string(beforeStroke) + "; }\n.legend-after { color: " + std::string(afterStroke) + "; }\n"
        ".problem { color: #a3001b; }\n"
        "</style></head><body>\n";
    html += "<h1>panelhost diff</h1>\n<table class=summary>";
    auto row = [&](const std::string& name, const std::string& value) {
        html += "<tr><td>" + name + "</td><td>" + value + "</td></tr>";
    };
    row("old build", "<code>" + escapeHtml(record.before) + "</code>");
    row("new build", "<code>" + escapeHtml(record.after) + "</code>");
    row("varied", escapeHtml(record.varied));
    row("set", escapeHtml(record.set));
    row("update passes per input", std::to_string(record.passes));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", record.seconds);
    row("inputs", std::to_string(record.inputs) + ", both builds in " + seconds);
    row("result", "<strong>" + std::to_string(record.differing) + " of " + std::to_string(record.inputs) +
                      " inputs differ</strong>");
    html += "</table>\n";
    for (const std::string& problem : record.problems) html += "<p class=problem>" + escapeHtml(problem) + "</p>\n";

    for (const VariableTransfer& transfer : record.transfers) {
        html += "<h2>What each text element shows against variable " + std::to_string(transfer.id) + "</h2>\n";
        if (record.transfers.size() > 1) html += "<p>The other varied variables at their first values.</p>\n";
        html += "<p><span class=legend-before>old build: solid line</span>, <span class=legend-after>new build: "
                "dashed line</span>; where they differ the plot is shaded.</p>\n";
        for (const TransferCurve& curve : transfer.curves)
            html += "<h3>" + escapeHtml(curve.element) + "</h3>\n" + transferSvg(transfer, curve) + "\n";
    }

    if (!record.pictures.empty()) {
        html += "<h2>The first differences</h2>\n";
        for (const DifferencePicture& picture : record.pictures)
            html += "<h3><code>" + escapeHtml(picture.inputs) + "</code></h3><p class=exact>" + escapeHtml(picture.words) +
                    "</p><div class=pair>" +
                    pictureFigure(picture.beforePng, picture.width, picture.height, "old", picture) +
                    pictureFigure(picture.afterPng, picture.width, picture.height, "new", picture) + "</div>\n";
    }

    html += "<h2>Inputs that differ</h2>\n";
    if (record.runs.empty()) {
        html += "<p>None: the two builds showed, sent and played the same for every input.</p>\n";
    } else {
        html += "<table class=runs>";
        for (size_t i = 0; i < record.runs.size() && i < mostRunsListed; ++i)
            html += "<tr><td><code>" + escapeHtml(record.runs[i].inputs) + "</code></td><td class=exact>" +
                    escapeHtml(record.runs[i].words) + "</td></tr>";
        html += "</table>\n";
        if (record.runs.size() + record.runsNotKept > mostRunsListed)
            html += "<p>... and " + std::to_string(record.runs.size() + record.runsNotKept - mostRunsListed) +
                    " more runs, each on panelhost diff's output.</p>\n";
    }
    return html + "</body></html>\n";
}
