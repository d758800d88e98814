// The limits of what panelhost reads. Each lies far above any real input of
// its kind, so a real gauge, panel or scenario never meets one, and a damaged
// or hostile one meets it, named in words, before it meets the heap or a loop.
#pragma once

#include <cstdint>

// The largest panel, in pixels a side: the panels of the simulator's day fit a
// screen. Every element's place and every text box lies within this much of
// the corner it counts from, and no bitmap is larger on a side.
constexpr int largestPanelSide = 4096;

// The most characters a text element may ask room for (its maximum text
// length), which the host gives it as a buffer. A text is drawn in its box,
// at most largestPanelSide pixels wide, and no character is narrower than a
// pixel, so no more than this can ever be seen; the frame's gauges ask for 3
// and 4.
constexpr uint32_t longestElementText = 4096;

// A file read whole, and what it is in words ("a gauge module").
struct FileLimit {
    uint64_t bytes;
    const char* what;
};

// A module's file, and its image in memory: a bitmap as large as the largest
// panel at 32 bits a pixel is 64 MiB; gauges of the day are a few kilobytes to
// a few hundred.
constexpr FileLimit moduleFileLimit{64u << 20, "a gauge module"};
// A panel.cfg of a whole aircraft, every window and gauge, is some kilobytes.
constexpr FileLimit panelFileLimit{1u << 20, "a panel file"};
// The gauges of one panel, each a module loaded: a window of the simulator
// shows a few dozen.
constexpr int mostPanelGauges = 256;
// A scenario of a hundred thousand steps; the demo's are a few dozen lines.
constexpr FileLimit scenarioFileLimit{1u << 20, "a scenario"};
// The update passes of a whole scenario, whose service calls `run` counts
// for its trace and report (keeping the first and the last): fifteen hours
// of the simulator at 18 a second, where the demo's scenarios run a few hundred.
constexpr int mostScenarioPasses = 1000000;
// The snapshots of a scenario, each a picture written beside its report
// (which embeds the first few): the demo's take a handful.
constexpr int mostScenarioSnapshots = 1000;

// What a run keeps of what its gauges do. A gauge decides how much it sends,
// so each of these is a bound, and a gauge that passes one is named for it
// instead of running the host out of memory.
//
// The trace: the first and the last this many service calls, with a count of
// those folded between (the demo's scenarios make a few thousand).
constexpr int traceKeptFirst = 20000;
constexpr int traceKeptLast = 5000;
// One call's words in the trace, cut with a mark beyond this many bytes.
constexpr int longestTraceCall = 300;
// The events one gauge may send in one pass (or click, or frame) that a run
// keeps: a real gauge sends a few when it is clicked.
constexpr int mostEventsPerStep = 1000;
// The events, and the sounds started or stopped, a run keeps in all: one a
// pass through the longest scenario. Beyond it they are counted, not kept.
constexpr int mostEventsPerRun = mostScenarioPasses;
// The problems kept for one gauge; beyond them they are counted.
constexpr int mostProblemsPerGauge = 100;
// The snapshots whose pictures the report embeds; every snapshot is also its
// own PNG file beside the report, which links the rest.
constexpr int mostEmbeddedSnapshots = 16;
// And no more than this many bytes of their PNGs in all (a face as large as
// the largest panel makes PNGs of tens of megabytes).
constexpr uint64_t mostEmbeddedPictureBytes = 32u << 20;
// A text as the report shows it, cut with a mark beyond this many bytes.
constexpr int longestShownText = 256;
