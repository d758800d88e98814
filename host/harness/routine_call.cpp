/*
 * Turns the fields of a call into readable words, into an identity that can be compared, and into
 * a one-line code that another process can read back. The makers fill a RoutineCall and
 * describeRoutine words it. Everything that must recognise a routine again goes through
 * routineOnly first, so comparison, RoutineKey and the written code agree on which fields count.
 * The char-buffer functions write only into the caller's room; the std::string forms size a
 * buffer, call them and trim the result at its first zero.
 */
#include "routine_call.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "stand_in/record_names.h"

RoutineCall RoutineCall::of(RoutineKind kind) {
    RoutineCall call;
    call.kind = kind;
    return call;
}

// One integer serves two fields: for gaugeRoutine it is the routine's index, for the other kinds
// the element or region record number. anyMouseHandler can leave it at 0, since routineOnly drops
// it.
RoutineCall RoutineCall::ofGauge(RoutineKind kind, const char* gauge, int routineOrNumber) {
    RoutineCall call;
    call.kind = kind;
    call.gauge = gauge;
    if (kind == RoutineKind::gaugeRoutine)
        call.routine = routineOrNumber;
    else
        call.number = routineOrNumber;
    return call;
}

RoutineCall RoutineCall::named(const char* activity) {
    RoutineCall call;
    call.kind = RoutineKind::activity;
    call.activity = activity;
    return call;
}

namespace {

// Null stands for the kinds that describeRoutine words from a gauge or an activity. A new kind
// needs either a text here or a case there, because the default case there prints this result with
// %s.
const char* fixedWords(RoutineKind kind) {
    switch (kind) {
        case RoutineKind::none: return "the checker itself";
        case RoutineKind::loadChecked: return "loading the module (its entry routine and moduleInit)";
        case RoutineKind::load: return "its DllMain or moduleInit, while loading";
        case RoutineKind::unloadChecked: return "unloading the module (moduleDeinit, then its entry routine)";
        case RoutineKind::unloadEntry: return "unloading the module (its entry routine)";
        case RoutineKind::moduleDeinit: return "moduleDeinit";
        default: return nullptr;
    }
}

// What is left of `room` after the text already in it.
size_t used(const char* text, size_t room) { return room ? strnlen(text, room - 1) : 0; }

}  // namespace

// With no room at all, not even the terminating zero is written. A text too long for the room is
// cut and still terminated.
char* describeRoutine(const RoutineCall& call, char* text, size_t room) {
    if (!room) return text;
    text[0] = 0;
    const char* gauge = call.gauge ? call.gauge : "";
    switch (call.kind) {
        case RoutineKind::gaugeRoutine: nameRoutine(text, room, gauge, call.routine); break;
        case RoutineKind::textCallback: nameTextCallback(text, room, gauge, call.number); break;
        case RoutineKind::mouseHandler: nameMouseHandler(text, room, gauge, call.number); break;
        case RoutineKind::anyMouseHandler: nameAnyMouseHandler(text, room, gauge); break;
        case RoutineKind::activity: std::snprintf(text, room, "%s", call.activity ? call.activity : ""); break;
        default: std::snprintf(text, room, "%s", fixedWords(call.kind)); break;
    }
    // The length so far is at most room - 1, so room - at stays at least 1 and each append below
    // has space for its zero.
    size_t at = used(text, room);
    switch (call.given) {
        case RoutineGiven::nothing: break;
        case RoutineGiven::value: {
            char value[40];
            std::snprintf(text + at, room - at, ", given %s", formatValue(value, sizeof value, call.value));
            break;
        }
        case RoutineGiven::namedValue:
            std::snprintf(text + at, room - at, ", given %s", call.valueName ? call.valueName : "");
            break;
        case RoutineGiven::twoWords:
            std::snprintf(text + at, room - at, ", given 0x%08X and 0x%08X", static_cast<unsigned>(call.words[0]),
                          static_cast<unsigned>(call.words[1]));
            break;
    }
    // Measured again because the switch may have appended what was given; the step then goes after
    // it, in brackets.
    at = used(text, room);
    if (call.during && call.during[0]) std::snprintf(text + at, room - at, " (%s)", call.during);
    return text;
}

std::string describeRoutine(const RoutineCall& call) {
    // Room for the borrowed texts at their full length, with 200 characters more for the fixed
    // words and numbers around them.
    const size_t room = 200 + std::strlen(call.gauge ? call.gauge : "") + std::strlen(call.activity ? call.activity : "") +
                        std::strlen(call.valueName ? call.valueName : "") + std::strlen(call.during ? call.during : "");
    std::string text(room, '\0');
    describeRoutine(call, &text[0], room);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Copies only the fields that the kind uses and leaves the rest at their defaults. A gaugeRoutine
// call with routine 3 and a stray number 5 comes out with number 0, so it still equals one made
// without the number. The texts stay borrowed from the call.
RoutineCall routineOnly(const RoutineCall& call) {
    RoutineCall routine;
    routine.kind = call.kind;
    switch (call.kind) {
        case RoutineKind::gaugeRoutine: routine.routine = call.routine; routine.gauge = call.gauge; break;
        case RoutineKind::textCallback:
        case RoutineKind::mouseHandler: routine.number = call.number; routine.gauge = call.gauge; break;
        case RoutineKind::anyMouseHandler: routine.gauge = call.gauge; break;
        case RoutineKind::activity: routine.activity = call.activity; break;
        default: break;
    }
    return routine;
}

bool sameRoutine(const RoutineCall& a, const RoutineCall& b) {
    const RoutineCall x = routineOnly(a), y = routineOnly(b);
    // A null text and an empty one count as the same name.
    auto same = [](const char* p, const char* q) { return std::strcmp(p ? p : "", q ? q : "") == 0; };
    return x.kind == y.kind && x.routine == y.routine && x.number == y.number && same(x.gauge, y.gauge) &&
           same(x.activity, y.activity);
}

// Copies the texts, so the key may outlive the call and whatever the call borrowed from; a null
// text becomes an empty string.
RoutineKey::RoutineKey(const RoutineCall& call) {
    const RoutineCall routine = routineOnly(call);
    kind = routine.kind;
    this->routine = routine.routine;
    number = routine.number;
    gauge = routine.gauge ? routine.gauge : "";
    activity = routine.activity ? routine.activity : "";
}

// The result points into this key's strings, so it is good only while the key lives and is not
// changed. What was given and the step are not kept in a key and come back as defaults.
RoutineCall RoutineKey::call() const {
    RoutineCall call;
    call.kind = kind;
    call.routine = routine;
    call.number = number;
    call.gauge = gauge.c_str();
    call.activity = activity.c_str();
    return call;
}

char* writeRoutineCode(const RoutineCall& call, char* text, size_t room) {
    const RoutineCall routine = routineOnly(call);
    const int head = std::snprintf(text, room, "%d %d %d ", static_cast<int>(routine.kind), routine.routine, routine.number);
    // A name too long for the room is cut, and its length with it, so the code still reads back.
    constexpr size_t lengthRoom = 16;  // "4294967295:" and the terminating zero
    // When the three numbers and the length do not fit, the text ends before the length, and
    // readRoutineCode turns it down for want of a fourth number.
    if (head < 0 || static_cast<size_t>(head) + lengthRoom >= room) return text;
    // With room 30 and the head "1 3 0 " of 6 characters, 30 - 6 - 16 leaves 8: a gauge name of 10
    // is cut to 8, written after "8:", and nothing is left for the activity.
    const size_t left = room - static_cast<size_t>(head) - lengthRoom;
    const size_t gauge = std::min(std::strlen(routine.gauge), left);
    const size_t activity = std::min(std::strlen(routine.activity), left - gauge);
    std::snprintf(text + head, room - static_cast<size_t>(head), "%u:%.*s%.*s", static_cast<unsigned>(gauge),
                  static_cast<int>(gauge), routine.gauge, static_cast<int>(activity), routine.activity);
    return text;
}

std::string routineCode(const RoutineKey& key) {
    // The three numbers with their spaces take at most 36 characters and the length 16, together
    // 52, so with 80 beyond the names nothing is cut.
    std::string text(80 + key.gauge.size() + key.activity.size(), '\0');
    writeRoutineCode(key.call(), &text[0], text.size());
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool readRoutineCode(const std::string& code, RoutineKey* key) {
    int kind = 0, routine = 0, number = 0, consumed = 0;
    unsigned length = 0;
    // %n is not counted in the result and is set only once the colon has matched, so consumed
    // still at 0 means the colon is missing. The range check relies on activity staying the last
    // RoutineKind. On any failure the key is left as it was.
    if (std::sscanf(code.c_str(), "%d %d %d %u:%n", &kind, &routine, &number, &length, &consumed) != 4 || !consumed ||
        kind < 0 || kind > static_cast<int>(RoutineKind::activity) || consumed + size_t{length} > code.size())
        return false;
    *key = RoutineKey();
    key->kind = static_cast<RoutineKind>(kind);
    key->routine = routine;
    key->number = number;
    // The length, not a separator, ends the gauge's name, so names may hold spaces and colons. In
    // "1 3 0 6:Tavrin" consumed is 8, the gauge is the 6 characters from there, and the activity,
    // from 14 on, is empty.
    key->gauge = code.substr(static_cast<size_t>(consumed), length);
    key->activity = code.substr(static_cast<size_t>(consumed) + length);
    return true;
}
