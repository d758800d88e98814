// A call into a module in progress, as fields: which gauge, which routine,
// which element or mouse region record, and what it was given. The guard
// keeps it for the call; its words are made only where they are shown, by
// describeRoutine, and what must know a routine again (a hang not to call
// twice, the routine that made an object) compares the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class RoutineKind : uint8_t {
    none,             // no call: the checker itself
    gaugeRoutine,     // `routine` (onQuery 0 ... onKill 6) of `gauge`
    textCallback,     // the text callback of element `number` (from 1) of `gauge`
    mouseHandler,     // the mouse handler of region record `number` (from 1) of `gauge`
    anyMouseHandler,  // whichever handler of `gauge` a click reaches
    loadChecked,      // DllMain and moduleInit, as the checker names them
    load,             // DllMain and moduleInit, as the panel tools name them
    unloadChecked,    // moduleDeinit, then DllMain, as the checker names them
    unloadEntry,      // DllMain alone, on the unload
    moduleDeinit,     // moduleDeinit (and DllMain), as the panel tools name it
    activity,         // something else run under the guard, named by `activity`
};

// What the routine was given, when the call's words name it.
enum class RoutineGiven : uint8_t { nothing, value, namedValue, twoWords };

// Plain data with borrowed texts, so the guard can copy and name it while
// the process is crashing: each text must outlive the call.
struct RoutineCall {
    RoutineKind kind = RoutineKind::none;
    const char* gauge = "";     // its name, for the gauge's kinds
    int routine = 0;            // gaugeRoutine
    int number = 0;             // textCallback, mouseHandler
    const char* activity = "";  // activity: "the panel's message loop"
    RoutineGiven given = RoutineGiven::nothing;
    double value = 0;             // value
    const char* valueName = "";   // namedValue: "a signalling NaN"
    uint32_t words[2] = {0, 0};   // twoWords: a mouse handler's point and flags
    const char* during = "";      // the step it runs in, "line 6, pass 3", "" for none

    static RoutineCall of(RoutineKind kind);
    static RoutineCall ofGauge(RoutineKind kind, const char* gauge, int routineOrNumber = 0);
    static RoutineCall named(const char* activity);
};

// The call in words, without the heap; returns `text`:
//   "onUpdate of gauge Tavrin (line 6, pass 3)"
//   "the text callback of Tavrin 1, given NaN"
//   "the mouse handler of region record 2 of gauge Tavrin, given 0x00000000 and 0x20000000"
char* describeRoutine(const RoutineCall& call, char* text, size_t room);
std::string describeRoutine(const RoutineCall& call);

// The routine without what it was given or the step: what a hang is known by.
RoutineCall routineOnly(const RoutineCall& call);
bool sameRoutine(const RoutineCall& a, const RoutineCall& b);

// A routine known beyond the call that ran it (a hang the parent of a check
// child keeps, the routine that made an object): its fields, owned.
struct RoutineKey {
    RoutineKind kind = RoutineKind::none;
    int routine = 0;
    int number = 0;
    std::string gauge;
    std::string activity;

    RoutineKey() = default;
    explicit RoutineKey(const RoutineCall& call);
    RoutineCall call() const;  // borrowing this key's texts
    bool names(const RoutineCall& call) const { return sameRoutine(this->call(), call); }
    std::string words() const { return describeRoutine(call()); }
    bool operator==(const RoutineKey& other) const { return names(other.call()); }
    bool operator!=(const RoutineKey& other) const { return !(*this == other); }
};

// A routine's fields as one text of the check child's protocol and its
// command line, "1 3 0 6:Tavrin" (kind, routine, number, the gauge's length
// and name, then the activity); written without the heap. readRoutineCode is
// false for a text that is not one.
char* writeRoutineCode(const RoutineCall& call, char* text, size_t room);
std::string routineCode(const RoutineKey& key);
bool readRoutineCode(const std::string& code, RoutineKey* key);
