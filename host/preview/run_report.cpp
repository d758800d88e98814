#include "run_report.h"

#include <cstdio>

#include "state_summary.h"

namespace {

std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                               (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

// The shortest form that reads back as the same double, whole numbers without an exponent.
std::string number(double value) {
    char text[40];
    if (value == static_cast<double>(static_cast<long long>(value)) && value > -1e15 && value < 1e15) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        return text;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        double back = 0;
        if (std::sscanf(text, "%lf", &back) == 1 && back == value) return text;
    }
    return text;  // not a number, or infinite
}

const char style[] = R"(
body { font-family: sans-serif; margin: 2em; max-width: 70em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.2em; margin-top: 2em; }
.snapshot { display: flex; gap: 2em; align-items: flex-start; border-top: 1px solid #ccc; padding: 1em 0; }
.snapshot img { image-rendering: pixelated; image-rendering: crisp-edges; background: #000; }
table { border-collapse: collapse; font-size: 0.9em; }
td, th { padding: 0.15em 0.6em; text-align: left; vertical-align: top; }
th { font-weight: normal; color: #666; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; border: 1px solid #888; vertical-align: middle; }
.note { font-style: italic; margin: 0.8em 0; }
.problem { color: #a00; }
.line { color: #888; font-size: 0.8em; }
pre { font-size: 0.8em; background: #f6f6f6; padding: 0.5em; overflow-x: auto; }
)";

std::string variableTable(const SnapshotRecord& snapshot, const std::map<uint32_t, std::string>& names) {
    std::string html = "<table><tr><th>variable</th><th>value</th></tr>";
    if (snapshot.variables.empty()) html += "<tr><td colspan=2>none set (all read 0)</td></tr>";
    for (const auto& [id, value] : snapshot.variables) {
        auto name = names.find(id);
        html += "<tr><td>" + std::to_string(id) +
                (name == names.end() ? std::string() : " (" + escapeHtml(name->second) + ")") + "</td><td>" +
                escapeHtml(number(value)) + "</td></tr>";
    }
    return html + "</table>";
}

std::string stateTable(const SnapshotRecord& snapshot) {
    std::string html = "<table><tr><th>gauge</th><th>text</th><th>colour</th><th>shown</th></tr>";
    for (const GaugeState& state : snapshot.states) {
        for (size_t i = 0; i < state.texts.size(); ++i) {
            const TextState& text = state.texts[i];
            html += "<tr><td>" + escapeHtml(i == 0 ? state.gauge : std::string()) + "</td><td><code>\"" +
                    escapeHtml(text.text) + "\"</code>" +
                    (text.hidden && !text.label.empty() ? " (" + escapeHtml(text.label) + ")" : std::string()) +
                    "</td><td><span class=swatch style=\"background:" +
                    colourHex(text.colour) + "\"></span> " + escapeHtml(colourName(text.colour)) + "</td><td>" +
                    (text.hidden ? "dark (hidden)" : "yes") + "</td></tr>";
        }
    }
    return html + "</table>";
}

std::string snapshotHtml(const SnapshotRecord& snapshot, const std::map<uint32_t, std::string>& names) {
    char when[96];
    std::snprintf(when, sizeof when, "after %d pass%s, at %.2f s", snapshot.pass, snapshot.pass == 1 ? "" : "es",
                  snapshot.seconds);
    const int scale = snapshot.width <= 200 ? 3 : 2;
    std::string html = "<div class=snapshot id=\"" + escapeHtml(snapshot.name) + "\"><div><img alt=\"" +
                       escapeHtml(snapshot.name) + "\" width=" + std::to_string(snapshot.width * scale) +
                       " height=" + std::to_string(snapshot.height * scale) + " src=\"data:image/png;base64," +
                       base64(snapshot.png) + "\"></div><div><h3>" + escapeHtml(snapshot.name) + "</h3>";
    if (!snapshot.caption.empty()) html += "<p>" + escapeHtml(snapshot.caption) + "</p>";
    html += "<p class=line>" + std::string(when) + "; line " + std::to_string(snapshot.line) + "; " +
            escapeHtml(snapshot.file) + "</p>";
    html += stateTable(snapshot) + "<br>" + variableTable(snapshot, names) + "</div></div>\n";
    return html;
}

}  // namespace

std::string traceText(const std::vector<TraceLine>& trace) {
    std::string text;
    for (const TraceLine& line : trace) text += line.when + "\t" + line.gauge + "\t" + line.call + "\n";
    return text;
}

std::string reportHtml(const RunRecord& run) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(run.title) +
                       "</title><style>" + style + "</style></head><body>\n";
    html += "<h1>" + escapeHtml(run.title) + "</h1>\n<p>Scenario <code>" + escapeHtml(run.scenarioPath) + "</code>: " +
            std::to_string(run.passes) + " update passes at " + number(run.passesPerSecond) + " a second, " +
            escapeHtml(run.pacing) + ".</p>\n<ul>";
    for (const std::string& gauge : run.gauges) html += "<li>" + escapeHtml(gauge) + "</li>";
    for (const std::string& font : run.fonts) html += "<li>font " + escapeHtml(font) + "</li>";
    html += "</ul>\n";
    if (!run.problems.empty()) {
        html += "<h2 class=problem>Broken rules</h2><ul>";
        for (const std::string& problem : run.problems) html += "<li class=problem>" + escapeHtml(problem) + "</li>";
        html += "</ul>\n";
    }

    html += "<h2>Sound</h2>\n<p>" + escapeHtml(run.sound) + "</p>\n";
    if (!run.wav.empty())
        html += "<audio controls preload=auto src=\"data:audio/wav;base64," + base64(run.wav) + "\"></audio>\n";

    html += "<h2>Steps</h2>\n";
    for (const ReportEntry& entry : run.entries) {
        if (entry.snapshot >= 0)
            html += snapshotHtml(run.snapshots[static_cast<size_t>(entry.snapshot)], run.variableNames);
        else if (entry.failure)
            html += "<p class=\"note problem\" id=failure><strong>" + escapeHtml(entry.text) +
                    "</strong> <span class=line>" +
                    (entry.line ? "line " + std::to_string(entry.line) : std::string("while starting")) +
                    "; the rest of the scenario was not run</span></p>\n";
        else
            html += "<p class=note>" + escapeHtml(entry.text) + " <span class=line>line " +
                    std::to_string(entry.line) + "</span></p>\n";
    }

    html += "<h2>Trace</h2>\n<details><summary>" + std::to_string(run.trace.size()) +
            " service calls, in order (also in trace.txt)</summary><pre>" + escapeHtml(traceText(run.trace)) +
            "</pre></details>\n</body></html>\n";
    return html;
}
