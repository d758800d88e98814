// The static records of the Tavrin gauge: a plain background bitmap with one
// three-character readout on it, and one mouse region that resets the trim.
#include "trim_readout.h"

#include "frame/gauge_module.h"
#include "frame/gauge_descriptor.h"
#include "frame/record_lists.h"

namespace {

constexpr uint32_t backgroundBitmapId = 4096;
// Numbers the host reads and the module only passes on: the bitmap element's
// static flag bits, and the descriptor's size value.
constexpr uint32_t backgroundFlags = 0x00000002;
constexpr uint32_t tavrinSizeValue = 57;
constexpr uint32_t green = 0x0000FF00;
constexpr uint32_t black = 0x00000000;
constexpr uint32_t grey92 = 0x005C5C5C;
constexpr uint32_t readoutLength = 3;
// The reset region's values for the host: the cursor it shows over the
// region, and the mouse events it reports to resetTrim.
constexpr int32_t handCursor = 5;
constexpr uint32_t clickEventMask = 0x20000000;

extern GaugeDescriptor tavrin;
extern BitmapElement background;

// Two bindings, shared by both elements.
FailureBinding failures[] = {
    {.failureKey = 1, .action = 2, .reserved = 0},
    {.failureKey = 10, .action = 1, .reserved = 0},
    failureListEnd,
};

auto backgroundChildren = childList(readoutElement);
auto tavrinElements = elementList(background);

BitmapElement background = {
    .common = {.kind = elementKindBitmap,
               .resource = backgroundBitmapId,
               .x = 1,
               .y = 1,
               .descriptor = &tavrin,
               .children = backgroundChildren.entries,
               .failures = failures,
               .flags = backgroundFlags},
};

GaugeDescriptor tavrin = frameGaugeDescriptor("Tavrin", tavrinElements.entries, tavrinSizeValue);

auto mouseRegions = mouseRegionList(clickRegion(1, 1, 100, 30, handCursor, clickEventMask, resetTrim));

const auto moduleVariables = variableList(trimVariable);

void HOST_CALL doNothing() {}

}  // namespace

HostVariable trimVariable = {.id = trimPositionVariableId};

TextElement readoutElement = {
    .common = {.kind = elementKindText,
               .resource = noResource,
               .x = 2,
               .y = 2,
               .descriptor = &tavrin,
               .failures = failures,
               .flags = textElementFlags},
    .callback = trimTextCallback,
    .width = 100,
    .height = 30,
    .foregroundColour = green,
    .backgroundColour = black,
    .highlightColour = grey92,
    .fontFace = "Arial",
    .fontWeight = fontWeightNormal,
    .charset = charsetDefault,
    .textFormatFlags = textAlignCentre | textAlignMiddle | textSingleLine,
    .maximumTextLength = readoutLength,
};

extern "C" {
ModuleLinkage Linkage = {
    .moduleKind = moduleKindGauge,
    .moduleInit = doNothing,
    .moduleDeinit = doNothing,
    .descriptors = {&tavrin, nullptr},
};
}

const GaugeModule gaugeModule = {
    .descriptor = &tavrin,
    .mouseRegions = mouseRegions.records,
    .variables = moduleVariables.entries,
    .startOfWork = nullptr,
    .cleanUp = nullptr,
};
