/*
 * Builds and parses the text lines for check messages, and wraps them with a token for the
 * channel. Fields are parted by tabs and messages by line ends, so text is cleaned of both before
 * it is joined. childMessageLine and readChildMessage mirror each other, and a change to one
 * format needs the same change in the other. The readers take a line without its line ends, and
 * their output counts only when they return true. The builders return static buffers, so a line
 * must be used before the next call.
 */
#include "check_child_message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The words of one field: a tab or a line end inside would end it early.
void clean(char* text) {
    // Works in place, which is why callers copy their text into a buffer first.
    for (; *text; ++text)
        if (*text == '\n' || *text == '\r' || *text == '\t') *text = ' ';
}

// The space is required, so `slowly x` does not match `slow`; what follows it may be empty.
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
    // With a rule, both tabs are written even when the cause is empty, because the reader finds
    // the rule by the second tab.
    if (rule != Rule::none)
        std::snprintf(line, sizeof line, "\n%s %s\t%s\t%s\n", outcomeWord(outcome), field, why, ruleWord(rule));
    else
        std::snprintf(line, sizeof line, "\n%s %s%s%s\n", outcomeWord(outcome), field, why[0] ? "\t" : "", why);
    return line;
}

namespace {

const char* childLine(const char* word, const char* text) {
    static char field[900], line[1000];
    std::snprintf(field, sizeof field, "%s", text);
    clean(field);
    std::snprintf(line, sizeof line, "\n%s %s\n", word, field);
    return line;
}

}  // namespace

const char* childRoutineLine(const char* word, const RoutineCall& routine) {
    static char code[900];
    return childLine(word, writeRoutineCode(routine, code, sizeof code));
}

const char* childMessageLine(const ChildMessage& message) {
    switch (message.kind) {
        case ChildMessage::Kind::finding:
            return childFindingLine(message.outcome, message.text.c_str(), message.cause.c_str(), message.rule);
        case ChildMessage::Kind::repeat: {
            // The finding is nested behind its count, as in `repeat 3 WORD text`, and its cause
            // and rule are not carried.
            const std::string text = std::to_string(message.times) + " " + outcomeWord(message.outcome) + " " + message.text;
            return childLine("repeat", text.c_str());
        }
        case ChildMessage::Kind::hung: return childRoutineLine("hung", message.routine.call());
        case ChildMessage::Kind::skipped: return childRoutineLine("skipped", message.routine.call());
        case ChildMessage::Kind::ended: return childRoutineLine("ended", message.routine.call());
        case ChildMessage::Kind::slow: {
            static char routine[900], why[600], line[1600];
            writeRoutineCode(message.routine.call(), routine, sizeof routine);
            std::snprintf(why, sizeof why, "%s", message.text.c_str());
            // The two fields are cleaned separately and then joined; childLine would turn the tab
            // between them into a space.
            clean(routine);
            clean(why);
            std::snprintf(line, sizeof line, "\nslow %s\t%s\n", routine, why);
            return line;
        }
        case ChildMessage::Kind::environment: return childLine("environment", message.text.c_str());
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
        // The reason is optional: without a tab, substr below takes the whole rest as the routine.
        if (tab != std::string::npos) message->text = rest.substr(tab + 1);
        return readRoutineCode(rest.substr(0, tab), &message->routine);
    }
    if (startsWithWord(line, "hung", &rest) || startsWithWord(line, "skipped", &rest) ||
        startsWithWord(line, "ended", &rest)) {
        // The first letter is enough here, since `slow` was handled above and these three differ
        // in it.
        message->kind = line[0] == 'h' ? ChildMessage::Kind::hung
                        : line[0] == 's' ? ChildMessage::Kind::skipped
                                         : ChildMessage::Kind::ended;
        return readRoutineCode(rest, &message->routine);
    }
    if (startsWithWord(line, "environment", &rest)) {
        message->kind = ChildMessage::Kind::environment;
        message->text = rest;
        return true;
    }
    if (startsWithWord(line, "repeat", &rest)) {
        const size_t space = rest.find(' ');
        ChildMessage finding;
        // Parses what follows the count as a message of its own and accepts only a finding, so
        // `repeat 2 hung ...` is refused.
        if (space == std::string::npos || !readChildMessage(rest.substr(space + 1), &finding) ||
            finding.kind != ChildMessage::Kind::finding)
            return false;
        message->kind = ChildMessage::Kind::repeat;
        message->times = std::atoi(rest.c_str());
        message->outcome = finding.outcome;
        message->text = finding.text;
        // atoi stops at the space and gives 0 for a word that is no number, which is refused here
        // with negative counts.
        return message->times > 0;
    }
    for (Outcome outcome : {Outcome::pass, Outcome::warning, Outcome::failure}) {
        if (!startsWithWord(line, outcomeWord(outcome), &rest)) continue;
        message->kind = ChildMessage::Kind::finding;
        message->outcome = outcome;
        const size_t tab = rest.find('\t');
        message->text = rest.substr(0, tab);
        if (tab == std::string::npos) return true;
        // The second tab is sought after the first: text, cause and rule are the three parts, and
        // the last two may be absent.
        const size_t ruleTab = rest.find('\t', tab + 1);
        message->cause = rest.substr(tab + 1, ruleTab == std::string::npos ? std::string::npos : ruleTab - tab - 1);
        if (ruleTab != std::string::npos) message->rule = ruleOfWord(rest.substr(ruleTab + 1));
        return true;
    }
    return false;
}

namespace {

const char greetingWord[] = "panelhost-check-channel";

bool isToken(const char* text, size_t length) {
    // The exact length is what lets the caller copy the token into a buffer of channelTokenLength
    // + 1.
    if (length != channelTokenLength) return false;
    for (size_t i = 0; i < length; ++i)
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
    return true;
}

}  // namespace

std::string channelGreeting(uint32_t handle, const std::string& token) {
    return std::string(greetingWord) + " " + std::to_string(handle) + " " + token + "\n";
}

bool readChannelGreeting(const char* line, uint32_t* handle, char* token) {
    const size_t word = std::strlen(greetingWord);
    if (std::strncmp(line, greetingWord, word) != 0 || line[word] != ' ') return false;
    const char* at = line + word + 1;
    uint64_t value = 0;
    const char* digits = at;
    // Ten digits cannot overflow 64 bits. An eleventh stays unread and fails the test for a space,
    // while 4294967296 has ten and fails the range test.
    for (; *at >= '0' && *at <= '9' && at - digits < 10; ++at) value = value * 10 + static_cast<uint64_t>(*at - '0');
    if (at == digits || *at != ' ' || !value || value > 0xFFFFFFFFu) return false;
    const char* tokenAt = at + 1;
    size_t length = 0;
    while (tokenAt[length] && tokenAt[length] != '\n' && tokenAt[length] != '\r') ++length;
    // Both outputs are written only after this last check, so a refused line leaves them as they
    // were.
    if (!isToken(tokenAt, length)) return false;
    std::memcpy(token, tokenAt, length);
    token[length] = 0;
    *handle = static_cast<uint32_t>(value);
    return true;
}

const char* channelLine(const char* token, const char* messageLine, char* text, size_t room) {
    // Some lines begin with a newline and `done` does not; dropping it here puts the token
    // directly before the message in both cases.
    if (*messageLine == '\n') ++messageLine;
    // A short room cuts the end, and the closing newline with it. The longest finding line is 1999
    // bytes, and the token and its space add 33.
    std::snprintf(text, room, "\n%s %s", token, messageLine);
    return text;
}

bool readChannelMessage(const std::string& line, const std::string& token, ChildMessage* message) {
    *message = ChildMessage{};
    // The token's size is checked first, as an empty token would match any line starting with a
    // space; the line must also hold at least one byte after that space.
    if (token.size() != channelTokenLength || line.size() <= token.size() + 1 ||
        line.compare(0, token.size(), token) != 0 || line[token.size()] != ' ')
        return false;
    return readChildMessage(line.substr(token.size() + 1), message);
}
