#include "record_names.h"

#include "common/text_format.h"

const char* gaugeRoutineName(int routine) {
    static const char* const names[] = {"onQuery", "onInstall", "onInitialise", "onUpdate",
                                        "onRender", "onDraw", "onKill"};
    return routine >= 0 && routine < 7 ? names[routine] : "a routine";
}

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

std::string routineLabel(const std::string& gauge, int routine) {
    return std::string(gaugeRoutineName(routine)) + " of gauge " + gauge;
}

std::string textCallbackLabel(const std::string& gauge, int number) {
    return "the text callback of " + textElementName(gauge, number);
}

std::string mouseHandlerLabel(const std::string& gauge, int record) {
    return "the mouse handler of region record " + std::to_string(record) + " of gauge " + gauge;
}

std::string describeShown(const std::string& text, uint32_t colour, bool hidden) {
    if (hidden) return hiddenWord;
    return "\"" + text + "\" " + colourName(colour);
}
