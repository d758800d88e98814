// The records through which the panel system finds and drives a gauge.
//
// Every record is static data of a module; the host reads them and fills a few
// fields at run time. The layouts are the host's: little-endian, 32-bit
// addresses, packed on 4-byte boundaries (so a HostVariable's double sits at
// offset 12 with no gap). Each layout is proven right below its definition.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "calling_convention.h"
#include "text_format.h"

static_assert(sizeof(void*) == 4, "gauge records hold 32-bit addresses");

#pragma pack(push, 4)

struct GaugeDescriptor;
struct ElementCommon;
struct ImageRecord;  // the host's own; modules only pass its address on

using TextCallback = double(HOST_CALL*)(double firstSourceValue);
using MouseHandler = uint32_t(HOST_CALL*)(uint32_t first, uint32_t second);
using GaugeRoutine = void(HOST_CALL*)();
using GaugeQuery = uint32_t(HOST_CALL*)();
using GaugeRoutineWithParameter = void(HOST_CALL*)(uint32_t parameter);

// --- Linkage and import records -------------------------------------------

constexpr uint32_t moduleKindGauge = 0x00000013;

struct ModuleLinkage {
    uint32_t moduleKind;
    GaugeRoutine moduleInit;
    GaugeRoutine moduleDeinit;
    uint32_t reserved[3];
    GaugeDescriptor* descriptors[2];  // one gauge, then null
};
static_assert(sizeof(ModuleLinkage) == 32);
static_assert(offsetof(ModuleLinkage, moduleKind) == 0);
static_assert(offsetof(ModuleLinkage, moduleInit) == 4);
static_assert(offsetof(ModuleLinkage, moduleDeinit) == 8);
static_assert(offsetof(ModuleLinkage, reserved) == 12);
static_assert(offsetof(ModuleLinkage, descriptors) == 24);

constexpr uint32_t hostServicesModuleId = 0x0000000F;

struct ImportEntry {
    uint32_t moduleId;  // 0 ends the table
    void* address;      // written by the host
};
static_assert(sizeof(ImportEntry) == 8);
static_assert(offsetof(ImportEntry, moduleId) == 0);
static_assert(offsetof(ImportEntry, address) == 4);

// --- Gauge descriptor -------------------------------------------------------

constexpr uint32_t gaugeHeaderValue = 0x00000262;

struct GaugeDescriptor {
    uint32_t headerValue;
    const char* name;
    ElementCommon** elements;  // top-level elements, then null
    GaugeQuery onQuery;
    GaugeRoutineWithParameter onInstall;
    GaugeRoutine onInitialise;
    GaugeRoutine onUpdate;
    GaugeRoutineWithParameter onRender;
    GaugeRoutine onDraw;
    GaugeRoutine onKill;
    uint32_t reserved40;
    uint32_t sizeValue;
    uint32_t reserved48[10];
};
static_assert(sizeof(GaugeDescriptor) == 88);
static_assert(offsetof(GaugeDescriptor, headerValue) == 0);
static_assert(offsetof(GaugeDescriptor, name) == 4);
static_assert(offsetof(GaugeDescriptor, elements) == 8);
static_assert(offsetof(GaugeDescriptor, onQuery) == 12);
static_assert(offsetof(GaugeDescriptor, onInstall) == 16);
static_assert(offsetof(GaugeDescriptor, onInitialise) == 20);
static_assert(offsetof(GaugeDescriptor, onUpdate) == 24);
static_assert(offsetof(GaugeDescriptor, onRender) == 28);
static_assert(offsetof(GaugeDescriptor, onDraw) == 32);
static_assert(offsetof(GaugeDescriptor, onKill) == 36);
static_assert(offsetof(GaugeDescriptor, reserved40) == 40);
static_assert(offsetof(GaugeDescriptor, sizeValue) == 44);
static_assert(offsetof(GaugeDescriptor, reserved48) == 48);

// --- Simulator variables and failures --------------------------------------

struct HostVariable {
    uint32_t id;  // the host's number for the variable; 0 = none
    uint32_t reserved4[2];
    double value;  // written by the host
    uint32_t reserved20[2];
};
static_assert(sizeof(HostVariable) == 28);
static_assert(offsetof(HostVariable, id) == 0);
static_assert(offsetof(HostVariable, reserved4) == 4);
static_assert(offsetof(HostVariable, value) == 12);
static_assert(offsetof(HostVariable, reserved20) == 20);

// A failure of the host's, named by its key, bound to the elements with an
// action; both numbers are the host's to interpret, the module only hands them over.
struct FailureBinding {
    uint32_t failureKey;  // 0 ends the list
    uint32_t action;
    uint32_t reserved;
};
static_assert(sizeof(FailureBinding) == 12);
static_assert(offsetof(FailureBinding, failureKey) == 0);
static_assert(offsetof(FailureBinding, action) == 4);
static_assert(offsetof(FailureBinding, reserved) == 8);

// The all-zero record that ends a failure list.
constexpr FailureBinding failureListEnd = {0, 0, 0};

// --- Panel elements ---------------------------------------------------------

enum ElementKind : uint32_t { elementKindBitmap = 0, elementKindText = 2 };

constexpr uint32_t elementHiddenBit = 0x40000000;
constexpr int32_t noResource = -1;

struct ElementCommon {
    uint32_t kind;
    int32_t resource;
    int32_t x;
    int32_t y;
    uint32_t reserved16[4];
    GaugeDescriptor* descriptor;
    uint32_t reserved36;
    ElementCommon** children;  // child elements, then null; null when none
    FailureBinding* failures;
    uint32_t flags;
    uint32_t reserved52[2];
};
static_assert(sizeof(ElementCommon) == 60);
static_assert(offsetof(ElementCommon, kind) == 0);
static_assert(offsetof(ElementCommon, resource) == 4);
static_assert(offsetof(ElementCommon, x) == 8);
static_assert(offsetof(ElementCommon, y) == 12);
static_assert(offsetof(ElementCommon, reserved16) == 16);
static_assert(offsetof(ElementCommon, descriptor) == 32);
static_assert(offsetof(ElementCommon, reserved36) == 36);
static_assert(offsetof(ElementCommon, children) == 40);
static_assert(offsetof(ElementCommon, failures) == 44);
static_assert(offsetof(ElementCommon, flags) == 48);
static_assert(offsetof(ElementCommon, reserved52) == 52);

struct BitmapElement {
    ElementCommon common;
    ImageRecord* imageRef;  // written by the host during installElements
    uint32_t reserved64[4];
};
static_assert(sizeof(BitmapElement) == 80);
static_assert(offsetof(BitmapElement, common) == 0);
static_assert(offsetof(BitmapElement, imageRef) == 60);
static_assert(offsetof(BitmapElement, reserved64) == 64);

constexpr uint32_t fontFaceBytes = 32;

struct TextElement {
    ElementCommon common;
    HostVariable sources[3];  // the first source's value goes to the callback
    uint32_t reserved144[9];
    TextCallback callback;
    char* textBuffer;  // the host's buffer: maximumTextLength + 1 bytes
    uint32_t reserved188;
    int32_t width;
    int32_t height;
    uint32_t reserved200[2];
    uint32_t foregroundColour;  // 0x00BBGGRR
    uint32_t backgroundColour;
    uint32_t highlightColour;
    uint32_t reserved220[7];
    char fontFace[fontFaceBytes];
    uint32_t fontWeight;
    uint32_t charset;
    uint32_t textFormatFlags;  // DrawText flags
    uint32_t maximumTextLength;  // terminating zero not counted
    uint32_t reserved296[4];
};
static_assert(sizeof(TextElement) == 312);
static_assert(offsetof(TextElement, common) == 0);
static_assert(offsetof(TextElement, sources) == 60);
static_assert(offsetof(TextElement, sources[1]) == 88);
static_assert(offsetof(TextElement, sources[2]) == 116);
static_assert(offsetof(TextElement, reserved144) == 144);
static_assert(offsetof(TextElement, callback) == 180);
static_assert(offsetof(TextElement, textBuffer) == 184);
static_assert(offsetof(TextElement, reserved188) == 188);
static_assert(offsetof(TextElement, width) == 192);
static_assert(offsetof(TextElement, height) == 196);
static_assert(offsetof(TextElement, reserved200) == 200);
static_assert(offsetof(TextElement, foregroundColour) == 208);
static_assert(offsetof(TextElement, backgroundColour) == 212);
static_assert(offsetof(TextElement, highlightColour) == 216);
static_assert(offsetof(TextElement, reserved220) == 220);
static_assert(offsetof(TextElement, fontFace) == 248);
static_assert(offsetof(TextElement, fontWeight) == 280);
static_assert(offsetof(TextElement, charset) == 284);
static_assert(offsetof(TextElement, textFormatFlags) == 288);
static_assert(offsetof(TextElement, maximumTextLength) == 292);
static_assert(offsetof(TextElement, reserved296) == 296);

// Values both gauges give their text elements (their font weights and
// alignments are named in text_format.h). The flags are static bits the host
// reads, with the hidden bit clear; only that bit ever changes.
constexpr uint32_t textElementFlags = 0x00000006;
constexpr uint32_t charsetDefault = 1;          // DEFAULT_CHARSET

// --- Mouse regions ----------------------------------------------------------

enum MouseRegionKind : uint32_t {
    mouseRegionEnd = 0,    // ends the list
    mouseRegionOpen = 1,   // opens a region
    mouseRegionClose = 3,  // closes the region opened last that is still open
};

constexpr int32_t noCursor = -1;

struct MouseRegion {
    uint32_t kind;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t cursor;
    uint32_t reserved24;
    uint32_t eventMask;
    uint32_t reserved32;
    MouseHandler handler;
    uint32_t reserved40;
};
static_assert(sizeof(MouseRegion) == 44);
static_assert(offsetof(MouseRegion, kind) == 0);
static_assert(offsetof(MouseRegion, x) == 4);
static_assert(offsetof(MouseRegion, y) == 8);
static_assert(offsetof(MouseRegion, width) == 12);
static_assert(offsetof(MouseRegion, height) == 16);
static_assert(offsetof(MouseRegion, cursor) == 20);
static_assert(offsetof(MouseRegion, reserved24) == 24);
static_assert(offsetof(MouseRegion, eventMask) == 28);
static_assert(offsetof(MouseRegion, reserved32) == 32);
static_assert(offsetof(MouseRegion, handler) == 36);
static_assert(offsetof(MouseRegion, reserved40) == 40);

// A region record without a handler: the outer region, a close or the end.
constexpr MouseRegion mouseRegionWithoutHandler(uint32_t kind) {
    return MouseRegion{kind, 0, 0, 0, 0, noCursor, 0, 0, 0, nullptr, 0};
}

#pragma pack(pop)
