// How every command, finding, trace and report names the parts of a gauge,
// so that preview, run, live, check, bench and diff say the same thing the
// same way:
//   a gauge by its name:              Tavrin
//   a text element by its place:      Tavrin 1, Brenlow 3 (text elements from 1, in tree order,
//                                     the order the host runs their callbacks)
//   a bitmap element by its place:    Brenlow bitmap 1
//   an element of another kind:       Brenlow element 2 (every element from 1, in tree order)
//   a routine:                        onUpdate of gauge Tavrin
//   a colour:                         red, green or #RRGGBB (common/text_format.h)
//   a hidden element:                 hidden
#pragma once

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
// "the mouse handler of region record 2 of gauge Tavrin" (records of the list from 1)
std::string mouseHandlerLabel(const std::string& gauge, int record);

// What a text element shows, in words: "\"NOSE\" red", or "hidden" (a hidden
// element shows nothing, whatever its buffer holds).
constexpr const char* hiddenWord = "hidden";
std::string describeShown(const std::string& text, uint32_t colour, bool hidden);
