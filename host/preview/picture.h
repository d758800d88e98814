// A rendered frame: 0x00RRGGBB pixels, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

#include "common/input_limits.h"

// The largest picture panelhost draws, in pixels a side: a panel, and a
// preview's picture after --scale.
constexpr int maximumPictureSide = largestPanelSide;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
