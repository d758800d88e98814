#include "check_child_protocol.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Straight to the handle, flushed: the C runtime's stream may be what was in
// use when the module crashed, and the parent reads what is there when the child ends.
void writeRaw(const char* text) {
    DWORD written;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    FlushFileBuffers(out);
}

// The words of one field: a tab or a line end inside would end it early.
void clean(char* text) {
    for (; *text; ++text)
        if (*text == '\n' || *text == '\r' || *text == '\t') *text = ' ';
}

// One finding line, with no heap: the guard's reports come through here too.
void writeFinding(Outcome outcome, const char* text, const char* cause, Rule rule = Rule::none) {
    static char field[1200], why[600], line[2000];
    std::snprintf(field, sizeof field, "%s", text);
    std::snprintf(why, sizeof why, "%s", cause ? cause : "");
    clean(field);
    clean(why);
    if (rule != Rule::none)
        std::snprintf(line, sizeof line, "\n%s %s\t%s\t%s\n", outcomeWord(outcome), field, why, ruleWord(rule));
    else
        std::snprintf(line, sizeof line, "\n%s %s%s%s\n", outcomeWord(outcome), field, why[0] ? "\t" : "", why);
    writeRaw(line);
}

void writeLine(const char* word, const char* rest) {
    static char field[900], line[1000];
    std::snprintf(field, sizeof field, "%s", rest);
    clean(field);
    std::snprintf(line, sizeof line, "\n%s %s\n", word, field);
    writeRaw(line);
}

void writeRoutine(const char* word, const RoutineCall& routine) {
    static char code[900];
    writeLine(word, writeRoutineCode(routine, code, sizeof code));
}

// The key in words, in a static buffer.
const char* keyWords(const RoutineCall& key) {
    static char words[700];
    return describeRoutine(key, words, sizeof words);
}

void reportCrash(const char* routine, const RoutineCall& key, const char* how) {
    static char text[1400], cause[800];
    std::snprintf(text, sizeof text, "%s crashed: %s", routine, how);
    std::snprintf(cause, sizeof cause, "%s crashes", keyWords(key));
    writeFinding(Outcome::failure, text, cause);
}

void reportHang(const char* routine, const RoutineCall& key, unsigned seconds) {
    static char text[900], cause[800];
    writeRoutine("hung", key);
    std::snprintf(text, sizeof text, "%s: did not return within %u s (hung)", routine, seconds);
    std::snprintf(cause, sizeof cause, "%s hangs", keyWords(key));
    writeFinding(Outcome::failure, text, cause);
}

// The check's time ran out with every call returning: slow, never called hung.
void reportOverrun(const char* routine, unsigned seconds, unsigned runningMs) {
    static char text[900];
    std::snprintf(text, sizeof text,
                  "the check did not finish within %u s: its calls return, but slowly (%s had been running for "
                  "%u ms); time.budget measures each routine",
                  seconds, routine, runningMs);
    writeFinding(Outcome::failure, text, nullptr);
}

void reportCrashAfter(const char* routine, const RoutineCall& key, const char* how) {
    static char text[1400], cause[800];
    std::snprintf(text, sizeof text, "%s returned, and the host crashed: %s", routine, how);
    std::snprintf(cause, sizeof cause, "%s leaves a state the host crashes in", keyWords(key));
    writeFinding(Outcome::failure, text, cause);
}

void reportCallAfterUnload(const char* who, const char* module, const char* how) {
    static char text[1400], cause[700];
    std::snprintf(text, sizeof text,
                  "after the unload of %s, %s ran into its code: %s; a timer, hook, window procedure or thread of the "
                  "module outlived it",
                  module, who, how);
    std::snprintf(cause, sizeof cause, "%s is called into after its unload", module);
    writeFinding(Outcome::failure, text, cause, Rule::lifetimes);
}

void reportSkipped(const RoutineCall& key) { writeRoutine("skipped", key); }

bool startsWithWord(const std::string& line, const char* word, std::string* rest) {
    const size_t length = std::strlen(word);
    if (line.compare(0, length, word) != 0 || line.size() <= length || line[length] != ' ') return false;
    *rest = line.substr(length + 1);
    return true;
}

}  // namespace

const FaultReport childFaultReport = {reportCrash,   reportHang,        reportOverrun,
                                     reportSkipped, reportCrashAfter, reportCallAfterUnload};

void reportUnofferedSlot(const char* what) { writeFinding(Outcome::failure, what, what); }

void writeChildMessage(const ChildMessage& message) {
    switch (message.kind) {
        case ChildMessage::Kind::finding:
            writeFinding(message.outcome, message.text.c_str(), message.cause.c_str(), message.rule);
            break;
        case ChildMessage::Kind::repeat: {
            const std::string text = std::to_string(message.times) + " " + outcomeWord(message.outcome) + " " + message.text;
            writeLine("repeat", text.c_str());
            break;
        }
        case ChildMessage::Kind::hung: writeRoutine("hung", message.routine.call()); break;
        case ChildMessage::Kind::skipped: writeRoutine("skipped", message.routine.call()); break;
        case ChildMessage::Kind::slow: {
            static char routine[900], why[600], line[1600];
            writeRoutineCode(message.routine.call(), routine, sizeof routine);
            std::snprintf(why, sizeof why, "%s", message.text.c_str());
            clean(routine);
            clean(why);
            std::snprintf(line, sizeof line, "\nslow %s\t%s\n", routine, why);
            writeRaw(line);
            break;
        }
        case ChildMessage::Kind::done: writeRaw("done\n"); break;
    }
}

bool readChildMessage(const std::string& line, ChildMessage* message) {
    *message = ChildMessage{};
    std::string rest;
    if (line == "done") {
        message->kind = ChildMessage::Kind::done;
        return true;
    }
    if (startsWithWord(line, "slow", &rest)) {
        const size_t tab = rest.find('\t');
        message->kind = ChildMessage::Kind::slow;
        if (tab != std::string::npos) message->text = rest.substr(tab + 1);
        return readRoutineCode(rest.substr(0, tab), &message->routine);
    }
    if (startsWithWord(line, "hung", &rest) || startsWithWord(line, "skipped", &rest)) {
        message->kind = line[0] == 'h' ? ChildMessage::Kind::hung : ChildMessage::Kind::skipped;
        return readRoutineCode(rest, &message->routine);
    }
    if (startsWithWord(line, "repeat", &rest)) {
        const size_t space = rest.find(' ');
        ChildMessage finding;
        if (space == std::string::npos || !readChildMessage(rest.substr(space + 1), &finding) ||
            finding.kind != ChildMessage::Kind::finding)
            return false;
        message->kind = ChildMessage::Kind::repeat;
        message->times = std::atoi(rest.c_str());
        message->outcome = finding.outcome;
        message->text = finding.text;
        return message->times > 0;
    }
    for (Outcome outcome : {Outcome::pass, Outcome::warning, Outcome::failure}) {
        if (!startsWithWord(line, outcomeWord(outcome), &rest)) continue;
        message->kind = ChildMessage::Kind::finding;
        message->outcome = outcome;
        const size_t tab = rest.find('\t');
        message->text = rest.substr(0, tab);
        if (tab == std::string::npos) return true;
        const size_t ruleTab = rest.find('\t', tab + 1);
        message->cause = rest.substr(tab + 1, ruleTab == std::string::npos ? std::string::npos : ruleTab - tab - 1);
        if (ruleTab != std::string::npos) message->rule = ruleOfWord(rest.substr(ruleTab + 1));
        return true;
    }
    return false;
}
