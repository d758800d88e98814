// The static records of the Brenlow gauge: a 130 x 86 background bitmap with
// four lamp windows, and a text element in each for its gear leg's light.
#include "gear_lights.h"

#include "frame/gauge_module.h"
#include "frame/gauge_descriptor.h"
#include "frame/record_lists.h"

void HOST_CALL moduleInit();
void HOST_CALL moduleDeinit();

namespace {

constexpr uint32_t backgroundBitmapId = 255;
// Numbers the host reads and the module only passes on: the bitmap element's
// static flag bits, and the descriptor's size value.
constexpr uint32_t backgroundFlags = 0x00000013;
constexpr uint32_t brenlowSizeValue = 100;
constexpr uint32_t green = 0x0000FF00;
constexpr uint32_t lampGrey = 0x00515151;  // the lamp windows' fill
constexpr uint32_t secondSourceVariableId = 1;  // named for the host in each light, never read here

extern GaugeDescriptor brenlow;
extern BitmapElement background;

// One binding, shared by all five elements.
FailureBinding failures[] = {{.failureKey = 1, .action = 2, .reserved = 0}, failureListEnd};

// What the four lights share; they differ in place, size, leg, callback and label length.
constexpr TextElement gearLightElement(int32_t x, int32_t y, int32_t width, uint32_t legVariableId,
                                       TextCallback callback, uint32_t labelLength) {
    TextElement element{};
    element.common.kind = elementKindText;
    element.common.resource = noResource;
    element.common.x = x;
    element.common.y = y;
    element.common.descriptor = &brenlow;
    element.common.failures = failures;
    element.common.flags = textElementFlags;
    element.sources[0].id = legVariableId;
    element.sources[1].id = secondSourceVariableId;
    element.callback = callback;
    element.width = width;
    element.height = 12;
    element.foregroundColour = green;
    element.backgroundColour = lampGrey;
    element.highlightColour = lampGrey;
    const char face[] = "Small Fonts";
    for (uint32_t i = 0; i < sizeof face; ++i) element.fontFace[i] = face[i];
    element.fontWeight = fontWeightNormal;
    element.charset = charsetDefault;
    element.textFormatFlags = textAlignCentre | textAlignMiddle | textSingleLine;
    element.maximumTextLength = labelLength;
    return element;
}

auto backgroundChildren =
    childList(gearLights[noseLight], gearLights[leftLight], gearLights[centreLight], gearLights[rightLight]);
auto brenlowElements = elementList(background);

BitmapElement background = {
    .common = {.kind = elementKindBitmap,
               .resource = backgroundBitmapId,
               .x = 0,
               .y = 0,
               .descriptor = &brenlow,
               .children = backgroundChildren.entries,
               .failures = failures,
               .flags = backgroundFlags},
};

GaugeDescriptor brenlow = frameGaugeDescriptor("Brenlow", brenlowElements.entries, brenlowSizeValue);

// The gauge has no clickable area: one empty outer region.
auto mouseRegions = mouseRegionList();

const auto moduleVariables = variableList(gearHandle, warningInput);

}  // namespace

// CENT reads the same leg variable as LEFT.
TextElement gearLights[gearLightCount] = {
    gearLightElement(49, 16, 34, 332, gearLightCallbackNose, 4),
    gearLightElement(7, 56, 33, 333, gearLightCallbackLeft, 4),
    gearLightElement(49, 56, 34, 333, gearLightCallbackCentre, 4),
    gearLightElement(88, 56, 38, 334, gearLightCallbackRight, 5),
};

HostVariable gearHandle = {.id = gearHandleVariableId};
HostVariable warningInput = {.id = warningInputVariableId};

extern "C" {
ModuleLinkage Linkage = {
    .moduleKind = moduleKindGauge,
    .moduleInit = moduleInit,
    .moduleDeinit = moduleDeinit,
    .descriptors = {&brenlow, nullptr},
};
}

const GaugeModule gaugeModule = {
    .descriptor = &brenlow,
    .mouseRegions = mouseRegions.records,
    .variables = moduleVariables.entries,
    .startOfWork = openWarningSound,
    .cleanUp = closeWarningSound,
};
