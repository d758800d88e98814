// The trace of the service calls a gauge makes, each with the step that made
// it as fields, not text: run's report links a step to its calls by the line
// and folds runs of passes by the pass, and reads nothing back from words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "common/input_limits.h"
#include "stand_in/service_trace.h"

// What the next calls are said to come from.
struct TraceContext {
    enum class Kind {
        load,      // loading a module (DllMain and moduleInit); `name` is its file
        start,     // installing and initialising the gauges
        pass,      // an update pass, `pass` from 1
        click,     // at `x`, `y` of the panel
        snapshot,  // the frame drawn for the snapshot `name`
        frame,     // a frame drawn
        reload,    // a module replaced by the file `name`
        end,       // killing the gauges and unloading
    };
    Kind kind = Kind::start;
    int line = 0;  // the scenario line of the step, 0 when it comes from no scenario
    int pass = 0;
    int x = 0, y = 0;
    std::string name;

    // In words, as the trace file and messages say it: "line 6, pass 3", "start", "end of run".
    std::string words() const;
};

// One call, or the fault that ended a gauge.
struct TraceEntry {
    TraceContext when;
    std::string gauge;  // the gauge that made it
    std::string call;   // describeCall's words, or what the fault was ("CRASHED in onUpdate: ...")
    bool fault = false;
};

// An event a gauge sent through sendEvent.
struct SentEvent {
    std::string gauge;   // the gauge that sent it
    TraceContext when;   // the step
    int pass = 0;        // the update passes a panel had run before or during the call
    uint32_t event = 0;
    uint32_t parameter = 0;
};

// Words cut to `bytes` at most, with a mark saying how much was cut; a
// character of UTF-8 is never split.
std::string cutWords(const std::string& words, size_t bytes);

// One entry as a line of trace.txt: "line 6, pass 3<TAB>Brenlow<TAB>call".
std::string traceFileLine(const TraceEntry& entry);

// The trace a run keeps: the first entries and the last, and how many were
// folded between, so a run of any length holds a bounded trace. Each entry
// kept at the start also goes to the file, if one is given, as it comes; the
// fold and the last entries follow when the file is finished.
class BoundedTrace {
public:
    explicit BoundedTrace(size_t keptFirst = traceKeptFirst, size_t keptLast = traceKeptLast)
        : keptFirst_(keptFirst), keptLast_(keptLast) {}
    ~BoundedTrace();
    BoundedTrace(const BoundedTrace&) = delete;
    BoundedTrace& operator=(const BoundedTrace&) = delete;

    void add(TraceEntry entry);
    // Forgets what it holds (the counts with it), for a panel that runs for hours.
    void clear();

    // Writes the entries kept at the start to `file` from now on (the ones
    // already kept first); false when a write failed.
    bool streamTo(std::FILE* file);
    // The fold and the last entries written after the first, the file closed;
    // false when a write failed. Nothing when no file was given.
    bool finishFile();

    const std::vector<TraceEntry>& first() const { return first_; }
    const std::deque<TraceEntry>& last() const { return last_; }
    // Every entry ever added, and those neither first nor last.
    uint64_t total() const { return total_; }
    uint64_t folded() const { return total_ - first_.size() - last_.size(); }
    // The first step whose entries were folded, when any were.
    const TraceContext& foldedFrom() const { return foldedFrom_; }
    size_t keptFirst() const { return keptFirst_; }
    size_t keptLast() const { return keptLast_; }

private:
    size_t keptFirst_;
    size_t keptLast_;
    std::vector<TraceEntry> first_;
    std::deque<TraceEntry> last_;
    uint64_t total_ = 0;
    TraceContext foldedFrom_;
    std::FILE* file_ = nullptr;
    bool writeFailed_ = false;
};
