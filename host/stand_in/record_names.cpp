/*
 * Makes the wording that messages use for gauges, their parts and their values. The functions that
 * take a buffer format into the caller's room, and most labels that return a string run those same
 * functions through named(), so both forms read alike. The remaining names are joined directly
 * from the gauge name and a number.
 */
#include "record_names.h"

#include <cmath>
#include <cstdio>

#include "common/text_format.h"

// An index outside 0 to 6 gives "a routine", so the result can go to a %s unchecked. The 7 must
// follow the table's length.
const char* gaugeRoutineName(int routine) {
    static const char* const names[] = {"onQuery", "onInstall", "onInitialise", "onUpdate",
                                        "onRender", "onDraw", "onKill"};
    return routine >= 0 && routine < 7 ? names[routine] : "a routine";
}

// An empty name counts as none even when it could be read, so a message still points at something.
std::string gaugeNameOrPlace(const std::string& name, bool readable, int place) {
    return readable && !name.empty() ? name : "gauge descriptor " + std::to_string(place);
}

std::string textElementName(const std::string& gauge, int number) { return gauge + " " + std::to_string(number); }

std::string bitmapElementName(const std::string& gauge, int number) {
    return gauge + " bitmap " + std::to_string(number);
}

std::string otherElementName(const std::string& gauge, int number) {
    return gauge + " element " + std::to_string(number);
}

// snprintf cuts a name that does not fit and still terminates it, provided room is not 0.
char* nameRoutine(char* text, size_t room, const char* gauge, int routine) {
    std::snprintf(text, room, "%s of gauge %s", gaugeRoutineName(routine), gauge);
    return text;
}

namespace {

// Shared by nameTextCallback and textCallbackOf, so that the two cannot drift apart.
constexpr const char* textCallbackWords = "the text callback of ";

}  // namespace

// The "%s %d" part spells out what textElementName builds, without a string, so the two must
// change together.
char* nameTextCallback(char* text, size_t room, const char* gauge, int number) {
    std::snprintf(text, room, "%s%s %d", textCallbackWords, gauge, number);
    return text;
}

char* nameMouseHandler(char* text, size_t room, const char* gauge, int record) {
    std::snprintf(text, room, "the mouse handler of region record %d of gauge %s", record, gauge);
    return text;
}

char* nameAnyMouseHandler(char* text, size_t room, const char* gauge) {
    std::snprintf(text, room, "a mouse handler of gauge %s", gauge);
    return text;
}

namespace {

// A name made by one of the writers above, for a gauge name of any length.
template <typename Writer>
std::string named(const std::string& gauge, Writer write) {
    // The 80 covers the fixed words, a number and the terminator. The longest case, a mouse
    // handler, has 45 fixed characters and at most 11 for the number, 57 with the terminator.
    std::string text(gauge.size() + 80, '\0');
    write(&text[0], text.size(), gauge.c_str());
    // Cuts the unused zeros off the end, which would otherwise count towards the string's length.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

}  // namespace

std::string routineLabel(const std::string& gauge, int routine) {
    return named(gauge, [routine](char* text, size_t room, const char* name) { nameRoutine(text, room, name, routine); });
}

std::string textCallbackLabel(const std::string& gauge, int number) {
    return named(gauge, [number](char* text, size_t room, const char* name) { nameTextCallback(text, room, name, number); });
}

std::string textCallbackOf(const std::string& element) { return textCallbackWords + element; }

std::string mouseRegionName(const std::string& gauge, int record) {
    return "mouse region record " + std::to_string(record) + " of gauge " + gauge;
}

std::string mouseHandlerLabel(const std::string& gauge, int record) {
    return named(gauge, [record](char* text, size_t room, const char* name) { nameMouseHandler(text, room, name, record); });
}

std::string anyMouseHandlerLabel(const std::string& gauge) { return named(gauge, nameAnyMouseHandler); }

// Zero has its own branch because -0 == 0 is true and only signbit tells them apart. Seventeen
// significant digits bring a finite double back exactly: 1000 stays "1000", while 0.1 becomes
// "0.10000000000000001".
char* formatValue(char* text, size_t room, double value) {
    if (std::isnan(value))
        std::snprintf(text, room, "%s", std::signbit(value) ? "-NaN" : "NaN");
    else if (std::isinf(value))
        std::snprintf(text, room, "%s", value < 0 ? "-infinity" : "+infinity");
    else if (value == 0)
        std::snprintf(text, room, "%s", std::signbit(value) ? "-0" : "+0");
    else
        std::snprintf(text, room, "%.17g", value);
    return text;
}

std::string describeValue(double value) {
    // The longest result, such as -1.7976931348623157e+308, takes 24 characters and a terminator.
    char text[40];
    return formatValue(text, sizeof text, value);
}

std::string describeShown(const std::string& text, uint32_t colour, bool hidden) {
    if (hidden) return hiddenWord;
    return "\"" + text + "\" " + colourName(colour);
}
