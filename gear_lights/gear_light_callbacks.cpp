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

double applyLightRule(GearLight light, double v) {
    TextElement& element = gearLights[light];
    const LightRule& rule = lightRules[light];
    const double h = gearHandle.value;

    if (v > 1.0) element.foregroundColour = red;
    wsprintfA(element.textBuffer, rule.label);
    const bool passesGreen = rule.greenAtThreshold ? v >= rule.greenThreshold : v > rule.greenThreshold;
    if (passesGreen && h > 1.0) element.foregroundColour = green;
    if (v < rule.darkThreshold && h < 1.0) {
        wsprintfA(element.textBuffer, "");
        element.common.flags |= elementHiddenBit;
    } else {
        element.common.flags &= ~elementHiddenBit;
    }
    return v;
}

}  // namespace

double HOST_CALL gearLightCallbackNose(double legValue) { return applyLightRule(noseLight, legValue); }
double HOST_CALL gearLightCallbackLeft(double legValue) { return applyLightRule(leftLight, legValue); }
double HOST_CALL gearLightCallbackCentre(double legValue) { return applyLightRule(centreLight, legValue); }

// The warning step runs first, whatever the light then shows.
double HOST_CALL gearLightCallbackRight(double legValue) {
    runWarningStep();
    return applyLightRule(rightLight, legValue);
}
