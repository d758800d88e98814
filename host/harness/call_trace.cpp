/*
 * Words trace entries and keeps a bounded number of them, in memory and optionally in a file. add
 * fills first_, then treats last_ as a sliding window, and what falls out survives only as a count
 * and the step where folding began. The file gets the first entries as they come, but the rest
 * only in finishFile, since until then any of the last may still be folded.
 */
#include "call_trace.h"

#include "common/text_lines.h"

std::string TraceContext::words() const {
    std::string what;
    switch (kind) {
        case Kind::load: what = "loading " + name; break;
        case Kind::start: what = "start"; break;
        case Kind::pass: what = "pass " + std::to_string(pass); break;
        case Kind::click: what = "click " + std::to_string(x) + " " + std::to_string(y); break;
        case Kind::snapshot: what = "snapshot " + name; break;
        case Kind::frame: what = "frame"; break;
        case Kind::reload: what = "reload of " + name; break;
        case Kind::end: what = "end of run"; break;
    }
    return line ? "line " + std::to_string(line) + ", " + what : what;
}

std::string cutWords(const std::string& words, size_t bytes) {
    if (words.size() <= bytes) return words;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(words[end]) & 0xC0) == 0x80) --end;
    return words.substr(0, end) + "... (" + std::to_string(words.size() - end) + " more bytes cut)";
}

std::string traceFileLine(const TraceEntry& entry) {
    // What the gauge wrote, shown: no byte of it starts a line or reaches a terminal as a control.
    return entry.when.words() + "\t" + visibleText(entry.gauge) + "\t" + visibleText(entry.call) + "\n";
}

BoundedTrace::~BoundedTrace() {
    // The trace owns the file after streamTo; finishFile nulls it, so it is not closed twice.
    if (file_) std::fclose(file_);
}

void BoundedTrace::add(TraceEntry entry) {
    entry.call = cutWords(entry.call, static_cast<size_t>(longestTraceCall));
    // Taken before the count goes up: true until the first entry is dropped, so foldedFrom_ is set
    // once.
    const bool nothingFolded = total_ == first_.size() + last_.size();
    ++total_;
    if (first_.size() < keptFirst_) {
        if (file_ && !writeFailed_) {
            const std::string line = traceFileLine(entry);
            writeFailed_ = std::fwrite(line.data(), 1, line.size(), file_) != line.size();
        }
        first_.push_back(std::move(entry));
        return;
    }
    // Must come before the window code, where an empty last_ would also count as full and front()
    // would have nothing to return.
    if (keptLast_ == 0) {
        if (nothingFolded) foldedFrom_ = entry.when;
        return;
    }
    if (last_.size() == keptLast_) {
        // Keeping 2 and 2, the fifth entry pushes out the third, whose step becomes foldedFrom_.
        if (nothingFolded) foldedFrom_ = last_.front().when;
        last_.pop_front();
    }
    last_.push_back(std::move(entry));
}

void BoundedTrace::clear() {
    first_.clear();
    last_.clear();
    // folded() subtracts the sizes from total_, so an old total would show forgotten entries as
    // folded.
    total_ = 0;
    foldedFrom_ = TraceContext();
}

bool BoundedTrace::streamTo(std::FILE* file) {
    file_ = file;
    writeFailed_ = false;
    for (const TraceEntry& entry : first_) {
        const std::string line = traceFileLine(entry);
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) writeFailed_ = true;
    }
    return !writeFailed_;
}

bool BoundedTrace::finishFile() {
    if (!file_) return true;
    bool written = !writeFailed_;
    if (folded()) {
        const std::string line = "... " + std::to_string(folded()) + " calls folded, from " + foldedFrom_.words() +
                                 " (the trace keeps the first " + std::to_string(keptFirst_) + " and the last " +
                                 std::to_string(keptLast_) + ")\n";
        written = written && std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    }
    for (const TraceEntry& entry : last_) {
        const std::string line = traceFileLine(entry);
        written = written && std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    }
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered bytes may fail only then.
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    return written;
}
