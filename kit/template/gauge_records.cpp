// The static records of the @NAME@ gauge: a face bitmap with one text readout
// on it, and one region that sends an event when clicked. Every field and the
// values given here are described in @GAUGE_KIT_DIR@/docs/records.md.
#include "gauge.h"

#include "frame/gauge_descriptor.h"
#include "frame/gauge_module.h"
#include "frame/record_lists.h"

namespace {

constexpr int32_t faceBitmapId = 100;  // the BITMAP in gauge.rc

// Values whose meaning is the simulator's own; these are Quillet's, a gauge
// of the same kind (one bitmap, one readout, one click region).
constexpr uint32_t faceFlags = 0x00000002;
constexpr uint32_t gaugeSizeValue = 57;
constexpr int32_t handCursor = 5;
constexpr uint32_t clickEventMask = 0x20000000;

constexpr uint32_t amber = 0x0000C0FF;      // colours are 0x00BBGGRR
constexpr uint32_t faceColour = 0x00383028;  // the face's 40,48,56 (CMakeLists.txt)
constexpr uint32_t readoutLength = 6;        // "-99999" to "999999"

extern GaugeDescriptor descriptor;
extern BitmapElement face;

// Quillet's two bindings, shared by both elements; the all-zero record ends the list.
FailureBinding failures[] = {
    {.failureKey = 1, .action = 2, .reserved = 0},
    {.failureKey = 10, .action = 1, .reserved = 0},
    failureListEnd,
};

auto faceChildren = childList(readout);
auto gaugeElements = elementList(face);

// The first element must be a bitmap: the frame hands the host its image record.
BitmapElement face = {
    .common = {.kind = elementKindBitmap,
               .resource = faceBitmapId,
               .x = 0,
               .y = 0,
               .descriptor = &descriptor,
               .children = faceChildren.entries,
               .failures = failures,
               .flags = faceFlags},
};

GaugeDescriptor descriptor = frameGaugeDescriptor("@NAME@", gaugeElements.entries, gaugeSizeValue);

// The outer region, the readout's click region inside it, each closed, then the end.
auto mouseRegions = mouseRegionList(clickRegion(10, 8, 100, 24, handCursor, clickEventMask, sendClickEvent));

// The readout gets its value as its first source, so the gauge needs no
// variable of its own; list any it reads in its code here.
const auto moduleVariables = variableList();

// Every routine the host calls is HOST_CALL: moduleInit and moduleDeinit
// here, the text callback and the click handler (gauge.h).
void HOST_CALL doNothing() {}

// The gauge's own two steps, which the frame calls (not the host), so plain
// functions without HOST_CALL; docs/records.md shows how each routine is
// declared. startOfWork runs inside onInitialise: make here what the gauge
// keeps while it runs (a brush, a sound buffer). cleanUp runs first in
// onKill: release here all that startOfWork made.
void startOfWork() {}
void cleanUp() {}

}  // namespace

// x and y of a child count from its bitmap's top-left corner.
TextElement readout = {
    .common = {.kind = elementKindText,
               .resource = noResource,
               .x = 10,
               .y = 8,
               .descriptor = &descriptor,
               .failures = failures,
               .flags = textElementFlags},
    .sources = {{.id = shownVariableId}},
    .callback = readoutText,
    .width = 100,
    .height = 24,
    .foregroundColour = amber,
    .backgroundColour = faceColour,
    .highlightColour = faceColour,
    .fontFace = "Arial",
    // Named in frame/text_format.h: fontWeightBold, textAlignRight, ...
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
    .descriptors = {&descriptor, nullptr},
};
}

const GaugeModule gaugeModule = {
    .descriptor = &descriptor,
    .mouseRegions = mouseRegions.records,
    .variables = moduleVariables.entries,
    .startOfWork = startOfWork,
    .cleanUp = cleanUp,
};
