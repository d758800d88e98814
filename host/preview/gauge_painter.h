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

#include <map>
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
    // What each installed text element shows, by the element's address
    // (StandInHost::shownText): painted in place of whatever the
    // element's buffer address points to now. An element not here was never
    // installed and shows nothing.
    std::map<uint32_t, std::string> texts;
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

// A black panel of the given size that gauges are painted on one at a time,
// so that each can be painted under a guard of its own: painting reads the
// gauge's records and resources, which the gauge may have spoilt. A canvas
// GDI refuses is named in *problems, and nothing is painted on it.
class PanelCanvas {
public:
    PanelCanvas(int width, int height, std::vector<std::string>* problems);
    ~PanelCanvas();
    PanelCanvas(const PanelCanvas&) = delete;
    PanelCanvas& operator=(const PanelCanvas&) = delete;

    // Paints one gauge; a bitmap its module does not hold is left out.
    void paint(const PlacedGauge& gauge);
    // After a paint that did not finish (it faulted): the canvas as it was set
    // up before it, whatever that paint left selected or clipped.
    void recover();
    // The panel as painted so far.
    Picture picture() const;

private:
    int width_;
    int height_;
    HBITMAP canvas_ = nullptr;
    void* bits_ = nullptr;
    HDC dc_ = nullptr;
    HDC source_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    int savedState_ = 0;
    int sourceState_ = 0;
};
