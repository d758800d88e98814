// Paints gauges as the host draws them, through GDI into a memory bitmap (so
// it needs no display): each bitmap element's own bitmap resource at its
// place, then each text element that is not hidden, with its font face,
// weight, character set, colours and DrawText flags, in its box.
//
// Where elements go: a top-level element's x, y place it in the gauge; a
// child's x, y count from the top-left corner of the bitmap it belongs to.
// Each gauge sits at its position on the panel.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame/panel_records.h"
#include "picture.h"
#include "stand_in/record_walk.h"

struct PlacedGauge {
    HMODULE module;
    const WalkedGauge* gauge;  // its elements as the record walk read them, in tree order
    int x;
    int y;
    SIZE extent;  // as gaugeExtent gives it; the gauge is painted only inside it
};

// The size of a gauge's picture: from its origin to the far edges of its
// bitmaps. Text boxes reaching past them are cut off there. Bitmaps the module
// does not hold are named in *problems.
SIZE gaugeExtent(HMODULE module, const WalkedGauge& gauge, std::vector<std::string>* problems);

// The font height in pixels (the character cell) for a text element showing
// `text` in a gauge `gaugeHeight` pixels tall. The records give none, so it is
// the element's box height (no taller than the gauge), or less when the text
// would not fit the box's width at that height. However large the box, only a
// few fonts are tried.
int fontHeightFor(const TextElement& element, const std::string& text, int gaugeHeight);

// The face GDI actually draws a text element with (Windows substitutes a
// face it does not have), e.g. "Liberation Sans".
std::string faceDrawnFor(const TextElement& element);

// Paints the gauges on a black panel of the given size; a bitmap a module
// does not hold is left out. A canvas GDI refuses is named in *problems.
Picture paintPanel(const std::vector<PlacedGauge>& gauges, int width, int height, std::vector<std::string>* problems);
