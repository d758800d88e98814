// The floor of the gear lights, for panelhost bench: each light's callback cut
// down to writing its label as the light rule writes it, the label as its own
// format, with no colour, no dark test and no warning step. The bench weighs
// the real callbacks' cost against these.
#include "gear_lights.h"

namespace {

double writeLabel(GearLight light, const char* label, double legValue) {
    wsprintfA(gearLights[light].textBuffer, label);
    return legValue;
}

}  // namespace

double HOST_CALL gearLightCallbackNose(double legValue) { return writeLabel(noseLight, "NOSE", legValue); }
double HOST_CALL gearLightCallbackLeft(double legValue) { return writeLabel(leftLight, "LEFT", legValue); }
double HOST_CALL gearLightCallbackCentre(double legValue) { return writeLabel(centreLight, "CENT", legValue); }
double HOST_CALL gearLightCallbackRight(double legValue) { return writeLabel(rightLight, "RIGHT", legValue); }
