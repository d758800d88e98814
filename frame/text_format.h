// The values of a TextElement's fontWeight and textFormatFlags, by name: the
// host makes the element's font with the weight and draws its text with the
// flags as they are, so both are Win32's own numbers (tests/frame checks them
// against <windows.h>).
#pragma once

#include <stdint.h>

// Font weights, from thin to heavy.
constexpr uint32_t fontWeightThin = 100;        // FW_THIN
constexpr uint32_t fontWeightExtraLight = 200;  // FW_EXTRALIGHT
constexpr uint32_t fontWeightLight = 300;       // FW_LIGHT
constexpr uint32_t fontWeightNormal = 400;      // FW_NORMAL
constexpr uint32_t fontWeightMedium = 500;      // FW_MEDIUM
constexpr uint32_t fontWeightSemiBold = 600;    // FW_SEMIBOLD
constexpr uint32_t fontWeightBold = 700;        // FW_BOLD
constexpr uint32_t fontWeightExtraBold = 800;   // FW_EXTRABOLD
constexpr uint32_t fontWeightHeavy = 900;       // FW_HEAVY

// Where the text sits in the element's box: one horizontal and one vertical
// alignment, joined with |. The vertical ones take effect only together with
// textSingleLine; without it the text starts at the top, and a line break in
// it starts a new line.
constexpr uint32_t textAlignLeft = 0x00;    // DT_LEFT
constexpr uint32_t textAlignCentre = 0x01;  // DT_CENTER
constexpr uint32_t textAlignRight = 0x02;   // DT_RIGHT
constexpr uint32_t textAlignTop = 0x00;     // DT_TOP
constexpr uint32_t textAlignMiddle = 0x04;  // DT_VCENTER
constexpr uint32_t textAlignBottom = 0x08;  // DT_BOTTOM
constexpr uint32_t textSingleLine = 0x20;   // DT_SINGLELINE
