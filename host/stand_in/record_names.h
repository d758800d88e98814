// How every command, finding, trace and report names the parts of a gauge,
// so that preview, run, live, check, bench and diff say the same thing the
// same way:
//   a gauge by its name:              Tavrin
//   a text element by its place:      Tavrin 1, Brenlow 3 (text elements from 1, in tree order,
//                                     the order the host runs their callbacks)
//   a bitmap element by its place:    Brenlow bitmap 1
//   an element of another kind:       Brenlow element 2 (every element from 1, in tree order)
//   a routine:                        onUpdate of gauge Tavrin
//   a text callback:                  the text callback of Tavrin 1
//   a mouse region record:            mouse region record 2 of gauge Tavrin
//   its handler:                      the mouse handler of region record 2 of gauge Tavrin
//   whichever handler takes a click:  a mouse handler of gauge Tavrin
//   a value a routine was given:      NaN, -0, +infinity, 1000 (formatValue)
//   a colour:                         red, green or #RRGGBB (common/text_format.h)
//   a hidden element:                 hidden
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "onQuery" ... "onKill", in the descriptor's order (0 to 6).
const char* gaugeRoutineName(int routine);

// The gauge's own name, or "gauge descriptor N" (its place in Linkage, from 1) when it has none to read.
std::string gaugeNameOrPlace(const std::string& name, bool readable, int place);

std::string textElementName(const std::string& gauge, int number);    // "Tavrin 1"
std::string bitmapElementName(const std::string& gauge, int number);  // "Brenlow bitmap 1"
std::string otherElementName(const std::string& gauge, int number);   // "Brenlow element 2"

std::string routineLabel(const std::string& gauge, int routine);      // "onUpdate of gauge Tavrin"
std::string textCallbackLabel(const std::string& gauge, int number);  // "the text callback of Tavrin 1"
std::string textCallbackOf(const std::string& element);               // the same, of "Tavrin 1"
// "mouse region record 2 of gauge Tavrin" (records of the list from 1)
std::string mouseRegionName(const std::string& gauge, int record);
// "the mouse handler of region record 2 of gauge Tavrin"
std::string mouseHandlerLabel(const std::string& gauge, int record);
// "a mouse handler of gauge Tavrin": whichever of its handlers a click reaches
std::string anyMouseHandlerLabel(const std::string& gauge);

// The same names written into `text` without the heap, for the guard, which
// names a routine while the process may be crashing. Each returns `text`.
char* nameRoutine(char* text, size_t room, const char* gauge, int routine);
char* nameTextCallback(char* text, size_t room, const char* gauge, int number);
char* nameMouseHandler(char* text, size_t room, const char* gauge, int record);
char* nameAnyMouseHandler(char* text, size_t room, const char* gauge);

// A value a routine was given or a variable holds, as every message says it:
// "NaN", "-NaN", "+infinity", "+0", "-0", else the shortest exact "%.17g".
char* formatValue(char* text, size_t room, double value);
std::string describeValue(double value);

// What a text element shows, in words: "\"NOSE\" red", or "hidden" (a hidden
// element shows nothing, whatever its buffer holds).
constexpr const char* hiddenWord = "hidden";
std::string describeShown(const std::string& text, uint32_t colour, bool hidden);
