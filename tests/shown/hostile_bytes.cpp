// A gauge whose every name and text carries what a terminal obeys or a line
// reader splits on: ESC sequences (a window title, a clear-screen), BEL, 0x01,
// a C1 control, a byte of no UTF-8, line breaks that would start a line of
// their own ("FAIL forged-line", a scenario step), and a double quote. Its
// code is well behaved: every byte panelhost prints of it must be shown, never obeyed.
// HostileText.gau is the same with a plain name (HOSTILE_TEXT_ONLY).
#include <windows.h>

#include "frame/gauge_module.h"
#include "frame/gauge_routines.h"
#include "frame/import_table.h"
#include "frame/panel_records.h"

extern GaugeDescriptor hostileDescriptor;

namespace {

constexpr uint32_t hostileVariableId = 500;

extern BitmapElement background;
extern TextElement hostileText;

#ifdef HOSTILE_TEXT_ONLY
// A name an expectation can hold, so that a recording tries to quote the text.
#define HOSTILE_NAME "Plain"
#else
// The gauge's name: a title sequence, BEL, 0x01 and a line that would read as a check's failure.
#define HOSTILE_NAME "Shown\x1B]0;owned\x07\x01\nFAIL forged-line"
#endif
// Written by the text callback: a quote to close a quoted word, a line break
// and a step, a clear-screen, BEL, 0x01, a C1 CSI and a Latin-1 byte.
const char hostileWords[] = "x\"\nnote INJECTED-BY-GAUGE\x1B[2J\x07\x01\xC2\x9B\xFC";

FailureBinding failures[] = {{0, 0, 0}};
ElementCommon* backgroundChildren[] = {&hostileText.common, nullptr};
ElementCommon* hostileElements[] = {&background.common, nullptr};

BitmapElement background = {
    .common = {.kind = elementKindBitmap,
               .resource = 100,
               .descriptor = &hostileDescriptor,
               .children = backgroundChildren,
               .failures = failures,
               .flags = 0x2},
};

HostVariable hostileVariable = {.id = hostileVariableId};
HostVariable* const moduleVariables[] = {&hostileVariable, nullptr};

double HOST_CALL hostileTextCallback(double value) {
    lstrcpyA(hostileText.textBuffer, hostileWords);
    return value;
}

MouseRegion hostileMouseRegions[] = {
    mouseRegionWithoutHandler(mouseRegionOpen),
    mouseRegionWithoutHandler(mouseRegionClose),
    mouseRegionWithoutHandler(mouseRegionEnd),
};

TextElement hostileText = {
    .common = {.kind = elementKindText, .resource = noResource, .descriptor = &hostileDescriptor,
               .failures = failures, .flags = textElementFlags},
    .sources = {{.id = hostileVariableId}},
    .callback = hostileTextCallback,
    .width = 60,
    .height = 10,
    .foregroundColour = 0x0000FF00,
    // A font name that clears the screen and rings.
    .fontFace = "Ar\x1B[2J\x07ial\n",
    .fontWeight = fontWeightNormal,
    .charset = charsetDefault,
    .textFormatFlags = textAlignCentre | textAlignMiddle | textSingleLine,
    .maximumTextLength = 60,
};

void HOST_CALL doNothing() {}
void startOfWork() {}

}  // namespace

GaugeDescriptor hostileDescriptor = {
    .headerValue = gaugeHeaderValue,
    .name = HOSTILE_NAME,
    .elements = hostileElements,
    .onQuery = onQuery,
    .onInstall = onInstall,
    .onInitialise = onInitialise,
    .onUpdate = onUpdate,
    .onRender = onRender,
    .onDraw = onDraw,
    .onKill = onKill,
    .sizeValue = 1,
};

extern "C" {
ModuleLinkage Linkage = {
    .moduleKind = moduleKindGauge,
    .moduleInit = doNothing,
    .moduleDeinit = doNothing,
    .descriptors = {&hostileDescriptor, nullptr},
};
}

const GaugeModule gaugeModule = {
    .descriptor = &hostileDescriptor,
    .mouseRegions = hostileMouseRegions,
    .variables = moduleVariables,
    .startOfWork = startOfWork,
    .cleanUp = nullptr,
};

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
