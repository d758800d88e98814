// The Brenlow gear lights: what its records, callbacks and warning share.
#pragma once

#include <windows.h>

#include "frame/panel_records.h"

constexpr uint32_t gearHandleVariableId = 331;    // above 1.0: handle down
constexpr uint32_t warningInputVariableId = 60;  // above 0.0 with the handle up: warn

enum GearLight { noseLight, leftLight, centreLight, rightLight, gearLightCount };

// The four text elements, in the order NOSE, LEFT, CENT, RIGHT. A light's
// whole state lives here: colour, hidden bit, and the text in the host's buffer.
extern TextElement gearLights[gearLightCount];

extern HostVariable gearHandle;
extern HostVariable warningInput;

extern HINSTANCE moduleInstance;
extern int32_t warningSound;  // handle from the latest open; 0 means no sound
extern int32_t warningTicks;  // counted warning passes since the last play

double HOST_CALL gearLightCallbackNose(double legValue);
double HOST_CALL gearLightCallbackLeft(double legValue);
double HOST_CALL gearLightCallbackCentre(double legValue);
double HOST_CALL gearLightCallbackRight(double legValue);

// Counts a pass while the warning condition holds and plays on every 28th.
void runWarningStep();

// The gauge's own steps in onInitialise and onKill.
void openWarningSound();
void closeWarningSound();
