// A text colour as the host's words name it and its checks compare it: a
// COLORREF's red, green and blue bytes. Its top byte (a palette flag) is named
// by no word ("green", "#RRGGBB"), so a difference there alone would be one
// no report could show.
#pragma once

#include <cstdint>

constexpr uint32_t shownColour(uint32_t colour) { return colour & 0x00FFFFFFu; }
constexpr bool sameShownColour(uint32_t a, uint32_t b) { return shownColour(a) == shownColour(b); }
