#include "check_child_message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The words of one field: a tab or a line end inside would end it early.
void clean(char* text) {
    for (; *text; ++text)
        if (*text == '\n' || *text == '\r' || *text == '\t') *text = ' ';
}

bool startsWithWord(const std::string& line, const char* word, std::string* rest) {
    const size_t length = std::strlen(word);
    if (line.compare(0, length, word) != 0 || line.size() <= length || line[length] != ' ') return false;
    *rest = line.substr(length + 1);
    return true;
}

}  // namespace

const char* childFindingLine(Outcome outcome, const char* text, const char* cause, Rule rule) {
    static char field[1200], why[600], line[2000];
    std::snprintf(field, sizeof field, "%s", text);
    std::snprintf(why, sizeof why, "%s", cause ? cause : "");
    clean(field);
    clean(why);
    if (rule != Rule::none)
        std::snprintf(line, sizeof line, "\n%s %s\t%s\t%s\n", outcomeWord(outcome), field, why, ruleWord(rule));
    else
        std::snprintf(line, sizeof line, "\n%s %s%s%s\n", outcomeWord(outcome), field, why[0] ? "\t" : "", why);
    return line;
}

const char* childRoutineLine(const char* word, const char* routine) {
    static char field[600], line[700];
    std::snprintf(field, sizeof field, "%s", routine);
    clean(field);
    std::snprintf(line, sizeof line, "\n%s %s\n", word, field);
    return line;
}

const char* childMessageLine(const ChildMessage& message) {
    switch (message.kind) {
        case ChildMessage::Kind::finding:
            return childFindingLine(message.outcome, message.text.c_str(), message.cause.c_str(), message.rule);
        case ChildMessage::Kind::repeat: {
            const std::string text = std::to_string(message.times) + " " + outcomeWord(message.outcome) + " " + message.text;
            return childRoutineLine("repeat", text.c_str());
        }
        case ChildMessage::Kind::hung: return childRoutineLine("hung", message.routine.c_str());
        case ChildMessage::Kind::skipped: return childRoutineLine("skipped", message.routine.c_str());
        case ChildMessage::Kind::slow: {
            static char routine[600], why[600], line[1300];
            std::snprintf(routine, sizeof routine, "%s", message.routine.c_str());
            std::snprintf(why, sizeof why, "%s", message.text.c_str());
            clean(routine);
            clean(why);
            std::snprintf(line, sizeof line, "\nslow %s\t%s\n", routine, why);
            return line;
        }
        case ChildMessage::Kind::done: return "done\n";
    }
    return "done\n";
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
        message->routine = rest.substr(0, tab);
        if (tab != std::string::npos) message->text = rest.substr(tab + 1);
        return true;
    }
    if (startsWithWord(line, "hung", &rest) || startsWithWord(line, "skipped", &rest)) {
        message->kind = line[0] == 'h' ? ChildMessage::Kind::hung : ChildMessage::Kind::skipped;
        message->routine = rest;
        return true;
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
