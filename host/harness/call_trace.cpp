#include "call_trace.h"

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
