// The light rule: red while a leg is in transit, green once it passes its
// extended threshold with the handle down, dark near retracted with the handle
// up; at 1.0 or below a light keeps the colour it had.
#include "gear_lights.h"

namespace {

constexpr uint32_t red = 0x000000FF;
constexpr uint32_t green = 0x0000FF00;

struct LightRule {
    const char* label;
    double greenThreshold;
    bool greenAtThreshold;  // NOSE must pass its threshold strictly
    double darkThreshold;
};

constexpr LightRule lightRules[gearLightCount] = {
    {"NOSE", 12000.0, false, 6000.0},
    {"LEFT", 15500.0, true, 1000.0},
    {"CENT", 16300.0, true, 1.0},
    {"RIGHT", 15800.0, true, 1000.0},
};

// Each label is written as its own format (nothing for wsprintfA to parse and
// no argument to copy), so none may hold a format directive.
constexpr bool noLabelHoldsPercent() {
    for (const LightRule& rule : lightRules)
        for (const char* c = rule.label; *c != '\0'; ++c)
            if (*c == '%') return false;
    return true;
}
static_assert(noLabelHoldsPercent(), "a light's label is its own format, so it must hold no '%'");

double applyLightRule(GearLight light, double legValue) {
    TextElement& element = gearLights[light];
    const LightRule& rule = lightRules[light];
    const double handleValue = gearHandle.value;  // as refreshed at the end of the previous pass
    const bool handleDown = handleValue > 1.0;
    const bool handleUp = handleValue < 1.0;  // exactly 1.0 is neither

    if (legValue > 1.0) element.foregroundColour = red;
    wsprintfA(element.textBuffer, rule.label);  // its own format: no label holds a '%' (checked above)
    const bool passesGreen = rule.greenAtThreshold ? legValue >= rule.greenThreshold : legValue > rule.greenThreshold;
    if (passesGreen && handleDown) element.foregroundColour = green;
    if (legValue < rule.darkThreshold && handleUp) {
        wsprintfA(element.textBuffer, "");
        element.common.flags |= elementHiddenBit;
    } else {
        element.common.flags &= ~elementHiddenBit;
    }
    return legValue;
}

// The leg value, handed on to the rule as one 8-byte x87 store, from which the
// rule's 8-byte load is forwarded. Left to itself the compiler copies it as two
// 32-bit words, which the load cannot be forwarded from, so it waited for them
// to reach the cache on every call (a point or two of the pass, on an AMD EPYC).
inline double wholeDouble(double value) {
    __asm__("" : "+t"(value));
    return value;
}

}  // namespace

double HOST_CALL gearLightCallbackNose(double legValue) { return applyLightRule(noseLight, wholeDouble(legValue)); }
double HOST_CALL gearLightCallbackLeft(double legValue) { return applyLightRule(leftLight, wholeDouble(legValue)); }
double HOST_CALL gearLightCallbackCentre(double legValue) {
    return applyLightRule(centreLight, wholeDouble(legValue));
}

// The warning step runs first, whatever the light then shows.
double HOST_CALL gearLightCallbackRight(double legValue) {
    runWarningStep();
    return applyLightRule(rightLight, legValue);
}
