#include "diff_report.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>

#include "common/html_text.h"
#include "common/text_lines.h"
#include "common/text_format.h"
#include "stand_in/record_names.h"

namespace {

constexpr int plotLeft = 170;   // room for the levels' and tracks' names
constexpr int plotWidth = 640;
constexpr int plotTop = 28;  // room for the value axis's name above it
constexpr int numericHeight = 160;
constexpr int levelHeight = 16;
constexpr int mostNamedLevels = 24;
constexpr int stripHeight = 8;   // each build's colour and visibility
constexpr int stripGap = 3;
constexpr int markHeight = 8;    // the row of differing inputs
constexpr size_t mostRunsListed = mostDiffRunsKept;
// Where the builds agree, a track keeps a few points in each bin, two bins
// to a pixel of the plot: finer than the eye can tell apart.
constexpr size_t plotBins = 2 * plotWidth;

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

// Where the value track puts what an element shows: the numbers its text
// is on a scale from the lowest to the highest, and each text that is no
// number ("---") on a level of its own below them, in the order first seen
// (the old build's first). Colour and visibility have tracks of their own,
// so neither moves this one.
struct Levels {
    bool numeric = false;  // some text is a number
    double low = 0, high = 0;
    std::vector<std::string> names;  // the texts that are no number
    int scaleHeight = 0;             // of the numbers' scale
    int height = 0;

    // From the top, in pixels; NaN where nothing is shown.
    double yOf(const ElementShow& show) const {
        if (show.hidden) return std::nan("");
        double value = 0;
        if (numeric && numberIn(show.text, &value))
            return high > low ? (1.0 - (value - low) / (high - low)) * scaleHeight : scaleHeight / 2.0;
        return levelY(static_cast<size_t>(std::find(names.begin(), names.end(), show.text) - names.begin()));
    }
    // In the band below the scale, the first seen lowest: each level's share of the band.
    double levelY(size_t at) const {
        const double band = height - bandTop();
        const double each = names.empty() ? 0 : band / static_cast<double>(names.size());
        return height - (static_cast<double>(at) + 0.5) * each;
    }
    int bandTop() const { return scaleHeight > 0 ? scaleHeight + levelHeight / 2 : 0; }
};

Levels levelsOf(const TransferCurve& curve) {
    Levels levels;
    for (const std::vector<ElementShow>* shows : {&curve.before, &curve.after})
        for (const ElementShow& show : *shows) {
            if (show.hidden) continue;
            double value = 0;
            if (numberIn(show.text, &value)) {
                levels.low = levels.numeric ? std::min(levels.low, value) : value;
                levels.high = levels.numeric ? std::max(levels.high, value) : value;
                levels.numeric = true;
            } else if (std::find(levels.names.begin(), levels.names.end(), show.text) == levels.names.end()) {
                levels.names.push_back(show.text);
            }
        }
    levels.scaleHeight = levels.numeric ? numericHeight : 0;
    const int band = std::min<int>(400, levelHeight * static_cast<int>(levels.names.size()));
    levels.height = std::max(levelHeight, levels.bandTop() + band);
    return levels;
}

// Short, for paths that may hold thousands: "80", "12.5".
std::string coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string shown = text;
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
    return shown == "-0" ? "0" : shown;
}

// Which inputs of a track are drawn: every input where it changes and the
// builds differ, and, where they agree, at most the first, lowest, highest
// and last change in each bin (for the strips, the first alone).
class Thinning {
public:
    Thinning(const std::vector<bool>& differs, size_t count) : differs_(differs), count_(count) {}
    bool differs(size_t i) const { return i < differs_.size() && differs_[i]; }
    size_t binOf(size_t i) const { return count_ > plotBins ? i * plotBins / count_ : i; }

private:
    const std::vector<bool>& differs_;
    size_t count_;
};

bool sameY(double a, double b) { return a == b || (a != a && b != b); }

// The value track of one build, in input units across (input i from i to
// i + 1) and pixels down: a step line, lifted where the element is hidden.
std::string valuePath(const std::vector<ElementShow>& shows, const Levels& levels, const Thinning& thinning) {
    std::vector<size_t> kept;
    std::vector<size_t> bin;  // the agreeing changes of the bin being gathered
    const auto flush = [&](const std::vector<double>& ys) {
        if (bin.empty()) return;
        // The first and last, the lowest and highest shown, and the first
        // hidden, so the line lifts in a bin where the element hides.
        std::vector<size_t> chosen{bin.front(), bin.back()};
        size_t low = bin.size(), high = bin.size(), hidden = bin.size();
        for (size_t at = 0; at < bin.size(); ++at) {
            const double y = ys[bin[at]];
            if (y != y) {
                if (hidden == bin.size()) hidden = at;
                continue;
            }
            if (low == bin.size() || y < ys[bin[low]]) low = at;
            if (high == bin.size() || y > ys[bin[high]]) high = at;
        }
        for (size_t at : {low, high, hidden})
            if (at < bin.size()) chosen.push_back(bin[at]);
        std::sort(chosen.begin(), chosen.end());
        for (size_t i : chosen)
            if (kept.empty() || kept.back() < i) kept.push_back(i);
        bin.clear();
    };
    std::vector<double> ys(shows.size());
    for (size_t i = 0; i < shows.size(); ++i) ys[i] = levels.yOf(shows[i]);
    for (size_t i = 0; i < shows.size(); ++i) {
        if (i > 0 && sameY(ys[i], ys[i - 1])) continue;
        if (thinning.differs(i)) {
            flush(ys);
            kept.push_back(i);
        } else {
            if (!bin.empty() && thinning.binOf(bin.front()) != thinning.binOf(i)) flush(ys);
            bin.push_back(i);
        }
    }
    flush(ys);
    std::string path;
    bool down = false;
    for (size_t i : kept) {
        if (ys[i] != ys[i]) {
            if (down) path += "H" + std::to_string(i);
            down = false;
        } else if (down) {
            path += "H" + std::to_string(i) + "V" + coordinate(ys[i]);
        } else {
            path += "M" + std::to_string(i) + " " + coordinate(ys[i]);
            down = true;
        }
    }
    if (down) path += "H" + std::to_string(shows.size());
    return path;
}

// A strip of one build: runs of one key each, one path of rectangles for each
// key, in input units across and the strip's height as 1. A key of "" is
// left blank.
std::vector<std::pair<std::string, std::string>> stripPaths(const std::vector<std::string>& keys,
                                                            const Thinning& thinning) {
    struct Run {
        size_t start;
        std::string key;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i] == keys[i - 1]) continue;
        // Where the builds agree, a run that starts in the bin of the one before is drawn within it.
        if (!thinning.differs(i) && !runs.empty() && !thinning.differs(runs.back().start) &&
            thinning.binOf(runs.back().start) == thinning.binOf(i))
            continue;
        if (!runs.empty() && runs.back().key == keys[i]) continue;
        runs.push_back({i, keys[i]});
    }
    std::vector<std::pair<std::string, std::string>> paths;  // key, path
    for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].key.empty()) continue;
        const size_t end = r + 1 < runs.size() ? runs[r + 1].start : keys.size();
        const std::string width = std::to_string(end - runs[r].start);
        auto path = std::find_if(paths.begin(), paths.end(), [&](const auto& p) { return p.first == runs[r].key; });
        if (path == paths.end()) {
            paths.push_back({runs[r].key, std::string()});
            path = paths.end() - 1;
        }
        path->second += "M" + std::to_string(runs[r].start) + " 0h" + width + "v1h-" + width + "z";
    }
    return paths;
}

std::string transferSvg(const VariableTransfer& transfer, const TransferCurve& curve) {
    const Levels levels = levelsOf(curve);
    const size_t count = transfer.values.size();
    // This element's own differences: where the two builds show it otherwise.
    std::vector<bool> differs(count, false);
    if (!curve.before.empty() && !curve.after.empty())
        for (size_t i = 0; i < count; ++i) differs[i] = !(curve.before[i] == curve.after[i]);
    const Thinning thinning(differs, count);
    const double across = static_cast<double>(plotWidth) / static_cast<double>(std::max<size_t>(count, 1));
    const auto scaled = [&](int top, double height) {
        char text[96];
        std::snprintf(text, sizeof text, "<g transform=\"translate(%d %d) scale(%.9g %.9g)\">", plotLeft, top, across,
                      height);
        return std::string(text);
    };

    const int valueBottom = plotTop + levels.height;
    const int coloursTop = valueBottom + 12;
    const int shownTop = coloursTop + 2 * stripHeight + 3 * stripGap;
    const int marksTop = shownTop + 2 * stripHeight + 3 * stripGap;
    const int axisY = marksTop + markHeight + stripGap;
    const int height = axisY + 44;
    const std::string element = escapeHtml(curve.element);
    const std::string variable = "variable " + std::to_string(transfer.id);
    std::string svg = "<svg viewBox=\"0 0 " + std::to_string(plotLeft + plotWidth + 20) + " " + std::to_string(height) +
                      "\" role=img aria-label=\"" + element + " against " + variable +
                      ": what it shows, its colour and whether it is shown, old build solid, new build dashed\">";
    // The inputs where the builds differ in anything, shaded behind every track.
    std::string shaded;
    for (size_t i = 0; i < count;) {
        if (!transfer.differs[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < count && transfer.differs[last + 1]) ++last;
        const std::string width = std::to_string(last + 1 - i);
        shaded += "M" + std::to_string(i) + " 0h" + width + "v1h-" + width + "z";
        i = last + 1;
    }
    if (!shaded.empty())
        svg += scaled(plotTop, axisY - plotTop) + "<path class=differs d=\"" + shaded + "\"/></g>";

    const auto leftLabel = [&](double y, const std::string& words, const char* cls = nullptr) {
        svg += "<text x=\"" + std::to_string(plotLeft - 8) + "\" y=\"" + coordinate(y) + "\" text-anchor=end" +
               (cls ? std::string(" class=") + cls : std::string()) + ">" + escapeHtml(words) + "</text>";
    };
    // The value track, its levels named on the left and its axis named beside them.
    if (levels.numeric) {
        leftLabel(plotTop + 4, numberWord(levels.high));
        if (levels.high > levels.low) leftLabel(plotTop + levels.scaleHeight + 4, numberWord(levels.low));
    }
    if (levels.names.size() <= static_cast<size_t>(mostNamedLevels))
        for (size_t i = 0; i < levels.names.size(); ++i)
            leftLabel(plotTop + levels.levelY(i) + 4, "\"" + visibleText(levels.names[i]) + "\"");
    const std::string valueTitle =
        levels.numeric ? "the number " + curve.element + " shows" + (levels.names.empty() ? "" : ", and its other texts")
                       : "the text " + curve.element + " shows";
    svg += "<text class=axis-title x=\"" + std::to_string(plotLeft) + "\" y=\"" + std::to_string(plotTop - 12) + "\">" +
           escapeHtml(valueTitle) + "</text>";
    svg += "<line class=axis x1=\"" + std::to_string(plotLeft) + "\" y1=\"" + std::to_string(valueBottom) + "\" x2=\"" +
           std::to_string(plotLeft + plotWidth) + "\" y2=\"" + std::to_string(valueBottom) + "\"/>";
    svg += scaled(plotTop, 1);
    if (!curve.before.empty())
        svg += "<path class=\"track before\" d=\"" + valuePath(curve.before, levels, thinning) + "\"/>";
    if (!curve.after.empty())
        svg += "<path class=\"track after\" d=\"" + valuePath(curve.after, levels, thinning) + "\"/>";
    svg += "</g>";

    // Colour and visibility: one strip for each build, old above new.
    const auto strips = [&](int top, const char* name, const auto& keyOf, const auto& fillOf) {
        const std::vector<ElementShow>* builds[] = {&curve.before, &curve.after};
        const char* buildNames[] = {"old", "new"};
        for (int b = 0; b < 2; ++b) {
            const int y = top + b * (stripHeight + stripGap);
            leftLabel(y + stripHeight - 1, std::string(name) + ", " + buildNames[b], "track-name");
            const std::vector<ElementShow>& shows = *builds[b];
            if (shows.empty()) continue;
            std::vector<std::string> keys(shows.size());
            for (size_t i = 0; i < shows.size(); ++i) keys[i] = keyOf(shows[i]);
            svg += scaled(y, stripHeight) + "<path class=strip-back d=\"M0 0h" + std::to_string(count) + "v1h-" +
                   std::to_string(count) + "z\"/>";
            for (const auto& [key, path] : stripPaths(keys, thinning))
                svg += "<path class=\"strip " + std::string(buildNames[b]) + "\" fill=\"" + fillOf(key) + "\" d=\"" +
                       path + "\"><title>" + escapeHtml(key) + "</title></path>";
            svg += "</g>";
        }
    };
    strips(coloursTop, "colour", [](const ElementShow& show) { return show.hidden ? std::string() : colourName(show.colour); },
           [&](const std::string& key) {
               for (const std::vector<ElementShow>* shows : {&curve.before, &curve.after})
                   for (const ElementShow& show : *shows)
                       if (!show.hidden && colourName(show.colour) == key) return colourHex(show.colour);
               return std::string("#000000");
           });
    strips(shownTop, "shown", [](const ElementShow& show) { return show.hidden ? std::string() : std::string("shown"); },
           [](const std::string&) { return std::string("#4d4d4d"); });

    // Each differing input marked, however narrow it is at this width.
    leftLabel(marksTop + markHeight - 1, "differs", "track-name");
    std::string marks;
    for (size_t i = 0; i < count; ++i)
        if (transfer.differs[i]) marks += "M" + std::to_string(i) + ".5 0v1";
    if (!marks.empty()) svg += scaled(marksTop, markHeight) + "<path class=marks d=\"" + marks + "\"/></g>";

    // The varied variable's axis: its values at five places, and its name.
    svg += "<line class=axis x1=\"" + std::to_string(plotLeft) + "\" y1=\"" + std::to_string(axisY) + "\" x2=\"" +
           std::to_string(plotLeft + plotWidth) + "\" y2=\"" + std::to_string(axisY) + "\"/>";
    std::vector<size_t> ticks;
    for (size_t t = 0; t < 5 && count > 0; ++t) {
        const size_t i = (count - 1) * t / 4;
        if (ticks.empty() || ticks.back() != i) ticks.push_back(i);
    }
    for (size_t i : ticks) {
        const double x = plotLeft + (static_cast<double>(i) + 0.5) * across;
        const char* anchor = i == 0 && count > 1 ? "start" : i + 1 == count && count > 1 ? "end" : "middle";
        svg += "<line class=axis x1=\"" + coordinate(x) + "\" y1=\"" + std::to_string(axisY) + "\" x2=\"" +
               coordinate(x) + "\" y2=\"" + std::to_string(axisY + 4) + "\"/><text class=tick x=\"" + coordinate(x) +
               "\" y=\"" + std::to_string(axisY + 16) + "\" text-anchor=" + anchor + ">" +
               numberWord(transfer.values[i]) + "</text>";
    }
    svg += "<text class=axis-title x=\"" + std::to_string(plotLeft + plotWidth / 2) + "\" y=\"" +
           std::to_string(axisY + 34) + "\" text-anchor=middle>" + variable +
           ", in the simulator's units for it</text>";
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
        ".track { fill: none; stroke-width: 2; vector-effect: non-scaling-stroke; }\n"
        ".track.before { stroke: " + std::string(beforeStroke) + "; }\n"
        ".track.after { stroke: " + std::string(afterStroke) + "; stroke-dasharray: 5 4; }\n"
        ".axis { stroke: #666; }\n.differs { fill: #f9d4d4; }\n.strip-back { fill: #eeeeee; }\n"
        ".marks { stroke: #a3001b; stroke-width: 1; vector-effect: non-scaling-stroke; }\n"
        ".axis-title { font-style: italic; }\n"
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
                "dashed line</span>; under each line, each build's colour and where the element is shown, and a "
                "mark at every input that differs; where they differ the plot is shaded.</p>\n";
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
