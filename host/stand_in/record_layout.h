// Where each field of the panel records lies, in bytes from the record's
// start, for reading records out of a module's bytes field by field (the
// record walk does, natively too, where the frame's 32-bit structs do not
// build). In the 32-bit build every offset is proven against the frame's own
// definitions below.
#pragma once

#include <cstdint>

namespace recordLayout {

// The 12 reserved bytes at 12 run up to the descriptor list at 24, so the 32 bytes hold the list's
// first two entries. The list may go on beyond them: walkRecords reads entry i at 24 + 4 * i until
// a null, which puts the third at 32, past the record's nominal end.
constexpr uint32_t linkageSize = 32;
constexpr uint32_t linkageKind = 0, linkageInit = 4, linkageDeinit = 8, linkageReserved = 12, linkageDescriptors = 24;

// The id comes first because it also ends the table: walkImportTable stops at an entry whose id is
// 0, whatever its address holds.
constexpr uint32_t importEntrySize = 8;
constexpr uint32_t importEntryId = 0, importEntryAddress = 4;

// The last reserved run fills the record: 48 + 40 = 88.
constexpr uint32_t descriptorSize = 88;
// descriptorRoutines is the first of seven adjacent addresses. Routine r lies at 12 + 4 * r, so
// the last is at 36 and the run ends at 40, where descriptorReserved40 begins.
constexpr uint32_t descriptorHeader = 0, descriptorName = 4, descriptorElements = 8, descriptorRoutines = 12,
                   descriptorReserved40 = 40, descriptorSizeValue = 44, descriptorReserved48 = 48;
// The order is a contract: a routine's index here is also its index in gaugeRoutineName's table,
// so both change together.
constexpr int routineCount = 7;  // onQuery, onInstall, onInitialise, onUpdate, onRender, onDraw, onKill

// The part that an element of any kind starts with. The walk reads these 60 bytes first, since
// only the kind in them tells how long the whole record is.
constexpr uint32_t commonSize = 60;
// The reserved runs are 16 bytes at 16, 4 at 36 and 8 at 52. The last one ends at 60, where the
// fields of a particular kind begin.
constexpr uint32_t elementKind = 0, elementResource = 4, elementX = 8, elementY = 12, elementReserved16 = 16,
                   elementDescriptor = 32, elementReserved36 = 36, elementChildren = 40, elementFailures = 44,
                   elementFlags = 48, elementReserved52 = 52;

// Its own part follows the common 60 bytes: the image reference, then 16 reserved bytes up to 80.
constexpr uint32_t bitmapSize = 80;
constexpr uint32_t bitmapImageRef = 60, bitmapReserved64 = 64;

// Also the stride between a text element's sources, which lie one after another inside it.
constexpr uint32_t variableSize = 28;
constexpr uint32_t variableId = 0, variableValue = 12;

constexpr uint32_t textSize = 312;
// The sources start right after the common part, and the face name's 32 bytes end at 280, where
// the weight begins.
constexpr uint32_t textSources = 60, textReserved144 = 144, textCallback = 180, textBuffer = 184, textWidth = 192,
                   textHeight = 196, textForeground = 208, textBackground = 212, textHighlight = 216,
                   textFontFace = 248, textFontFaceBytes = 32, textFontWeight = 280, textCharset = 284,
                   textFormatFlags = 288, textMaximumLength = 292, textReserved296 = 296;
// Three sources of 28 bytes from 60 lie at 60, 88 and 116 and end at 144, where textReserved144
// begins.
constexpr int textSourceCount = 3;

// Three words. The third, at 8, has no constant here, but the walk reads it because a record ends
// the list only when all three are zero.
constexpr uint32_t failureSize = 12;
constexpr uint32_t failureKey = 0, failureAction = 4;

constexpr uint32_t regionSize = 44;
// Only the fields the walk reads have a constant; the words at 24, 32 and 40 have none.
constexpr uint32_t regionKind = 0, regionX = 4, regionY = 8, regionWidth = 12, regionHeight = 16, regionCursor = 20,
                   regionEventMask = 28, regionHandler = 36;

constexpr uint32_t kindBitmap = 0, kindText = 2;
// An opened region stays open until a close record, so regions can nest. There is no constant for
// 2, which the walk reports as an unknown kind.
constexpr uint32_t regionEnd = 0, regionOpen = 1, regionClose = 3;
constexpr uint32_t hiddenBit = 0x40000000;
constexpr uint32_t hostServicesId = 0x0000000F;

}  // namespace recordLayout

#if UINTPTR_MAX == 0xFFFFFFFF
#include "frame/panel_records.h"
namespace recordLayout {
// The frame's structs hold addresses as pointers, which are four bytes wide only in a 32-bit
// build, hence the condition around these checks. A struct that changes without its constants
// stops the build here, before the walk could read the wrong bytes.
static_assert(linkageSize == sizeof(ModuleLinkage) && linkageInit == offsetof(ModuleLinkage, moduleInit) &&
              linkageDeinit == offsetof(ModuleLinkage, moduleDeinit) &&
              linkageDescriptors == offsetof(ModuleLinkage, descriptors));
static_assert(importEntrySize == sizeof(ImportEntry) && importEntryAddress == offsetof(ImportEntry, address));
// The routines are checked at both ends: 12 + 4 * 6 must be onKill, so one added or removed
// between them fails to compile. The order in between is kept by hand.
static_assert(descriptorSize == sizeof(GaugeDescriptor) && descriptorName == offsetof(GaugeDescriptor, name) &&
              descriptorElements == offsetof(GaugeDescriptor, elements) &&
              descriptorRoutines == offsetof(GaugeDescriptor, onQuery) &&
              descriptorRoutines + 4 * (routineCount - 1) == offsetof(GaugeDescriptor, onKill) &&
              descriptorReserved40 == offsetof(GaugeDescriptor, reserved40) &&
              descriptorSizeValue == offsetof(GaugeDescriptor, sizeValue) &&
              descriptorReserved48 == offsetof(GaugeDescriptor, reserved48));
static_assert(commonSize == sizeof(ElementCommon) && elementResource == offsetof(ElementCommon, resource) &&
              elementX == offsetof(ElementCommon, x) && elementY == offsetof(ElementCommon, y) &&
              elementReserved16 == offsetof(ElementCommon, reserved16) &&
              elementDescriptor == offsetof(ElementCommon, descriptor) &&
              elementReserved36 == offsetof(ElementCommon, reserved36) &&
              elementChildren == offsetof(ElementCommon, children) &&
              elementFailures == offsetof(ElementCommon, failures) && elementFlags == offsetof(ElementCommon, flags) &&
              elementReserved52 == offsetof(ElementCommon, reserved52));
static_assert(bitmapSize == sizeof(BitmapElement) && bitmapImageRef == offsetof(BitmapElement, imageRef) &&
              bitmapReserved64 == offsetof(BitmapElement, reserved64));
static_assert(variableSize == sizeof(HostVariable) && variableValue == offsetof(HostVariable, value));
// The face name's length is checked as well as its place, since the walk copies that many bytes in
// one go.
static_assert(textSize == sizeof(TextElement) && textSources == offsetof(TextElement, sources) &&
              textReserved144 == offsetof(TextElement, reserved144) && textCallback == offsetof(TextElement, callback) &&
              textBuffer == offsetof(TextElement, textBuffer) && textWidth == offsetof(TextElement, width) &&
              textHeight == offsetof(TextElement, height) && textForeground == offsetof(TextElement, foregroundColour) &&
              textBackground == offsetof(TextElement, backgroundColour) &&
              textHighlight == offsetof(TextElement, highlightColour) && textFontFace == offsetof(TextElement, fontFace) &&
              textFontFaceBytes == fontFaceBytes && textFontWeight == offsetof(TextElement, fontWeight) &&
              textCharset == offsetof(TextElement, charset) && textFormatFlags == offsetof(TextElement, textFormatFlags) &&
              textMaximumLength == offsetof(TextElement, maximumTextLength) &&
              textReserved296 == offsetof(TextElement, reserved296));
static_assert(failureSize == sizeof(FailureBinding) && failureAction == offsetof(FailureBinding, action));
static_assert(regionSize == sizeof(MouseRegion) && regionCursor == offsetof(MouseRegion, cursor) &&
              regionEventMask == offsetof(MouseRegion, eventMask) && regionHandler == offsetof(MouseRegion, handler));
// The kinds, bits and ids are values, not offsets, but the walk branches on some of them, so they
// must agree with the frame too.
static_assert(kindBitmap == elementKindBitmap && kindText == elementKindText && hiddenBit == elementHiddenBit &&
              regionEnd == mouseRegionEnd && regionOpen == mouseRegionOpen && regionClose == mouseRegionClose &&
              hostServicesId == hostServicesModuleId);
}  // namespace recordLayout
#endif
