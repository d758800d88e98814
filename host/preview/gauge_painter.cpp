/*
 * Measures and paints gauges through GDI, using the element lists a record walk produced and the
 * live records those lists point to. gaugeExtent sizes a gauge from its bitmaps, and
 * PanelCanvas::paint then clips to that size, draws bitmaps and texts in list order, and takes the
 * text height from fontHeightFor. A canvas keeps one DIB section and two memory contexts for its
 * whole life: one holds the panel, the other holds the bitmap being copied. Their saved states let
 * recover undo a paint that stopped halfway, and picture reads the pixels straight from the
 * section's memory.
 */
#include "gauge_painter.h"

#include <cstring>

#include "common/text_format.h"

namespace {

// Loads a bitmap element's resource; null (with the reason noted) when the module lacks it.
HBITMAP loadElementBitmap(HMODULE module, const ElementCommon& element, std::vector<std::string>* problems) {
    // Loaded without LR_SHARED, so each call makes a new bitmap that the caller must delete.
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(element.resource), IMAGE_BITMAP, 0, 0,
                                                   LR_CREATEDIBSECTION));
    if (!bitmap && problems)
        problems->push_back("bitmap resource " + std::to_string(element.resource) + " is not in the module");
    return bitmap;
}

SIZE bitmapSize(HBITMAP bitmap) {
    BITMAP facts = {};
    GetObjectA(bitmap, sizeof facts, &facts);
    return SIZE{facts.bmWidth, facts.bmHeight};
}

// Where each element of a gauge sits: a top-level element's x, y place it in
// the gauge; a child's count from its parent's top-left corner.
std::vector<POINT> elementPlaces(const WalkedGauge& gauge) {
    // A child looks up its parent's finished place, so parents must stand before their children in
    // the list. A child at 5, 5 under a parent placed at 10, 20 lands at 15, 25.
    std::vector<POINT> places;
    for (const WalkedElement& element : gauge.elements) {
        const POINT origin = element.parent < 0 ? POINT{0, 0} : places[static_cast<size_t>(element.parent)];
        places.push_back(POINT{origin.x + element.x, origin.y + element.y});
    }
    return places;
}

// A text element's parent's top-left corner, the origin its box counts from.
POINT originOf(const WalkedGauge& gauge, const std::vector<POINT>& places, size_t index) {
    // Only the parent's corner is returned, because paintText adds the element's own x and y;
    // passing the element's place would count them twice.
    const int parent = gauge.elements[index].parent;
    return parent < 0 ? POINT{0, 0} : places[static_cast<size_t>(parent)];
}

// Smallest cell height tried when a text is too wide for its box.
constexpr int smallestFontHeight = 6;

HFONT createElementFont(const TextElement& element, int height) {
    // One byte longer than the record's field and zeroed, so a face name that fills the field is
    // still terminated.
    char face[fontFaceBytes + 1] = {};
    std::memcpy(face, element.fontFace, fontFaceBytes);
    // Unsmoothed, so every text pixel has exactly the text's colour and none blends into the ground.
    return CreateFontA(height, 0, 0, 0, static_cast<int>(element.fontWeight), FALSE, FALSE, FALSE, element.charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

// Makes and deletes a font on every call, which is why fontHeightFor limits how often it measures.
int textWidth(HDC dc, const TextElement& element, int height, const std::string& text) {
    HFONT font = createElementFont(element, height);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    DeleteObject(font);
    return size.cx;
}

void paintText(HDC dc, const TextElement& element, const std::string& text, POINT origin, int gaugeHeight) {
    // The flag is read from the live record at paint time, so hiding an element after the walk
    // takes effect.
    if (element.common.flags & elementHiddenBit) return;
    HFONT font = createElementFont(element, fontHeightFor(element, text, gaugeHeight));
    HGDIOBJ previousFont = SelectObject(dc, font);
    SetTextColor(dc, element.foregroundColour);
    SetBkColor(dc, element.backgroundColour);
    SetBkMode(dc, OPAQUE);
    RECT box = {origin.x + element.common.x, origin.y + element.common.y, origin.x + element.common.x + element.width,
                origin.y + element.common.y + element.height};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &box, element.textFormatFlags);
    SelectObject(dc, previousFont);
    DeleteObject(font);
}

void paintBitmap(HDC dc, HDC source, HMODULE module, const WalkedElement& element, POINT at) {
    const auto* live = reinterpret_cast<const ElementCommon*>(static_cast<uintptr_t>(element.address));
    if (live->flags & elementHiddenBit) return;
    // No problem list is passed, so a missing bitmap is skipped silently here; gaugeExtent is
    // where it gets named.
    if (HBITMAP bitmap = loadElementBitmap(module, *live, nullptr)) {
        const SIZE size = bitmapSize(bitmap);
        HGDIOBJ previous = SelectObject(source, bitmap);
        BitBlt(dc, at.x, at.y, size.cx, size.cy, source, 0, 0, SRCCOPY);
        // GDI will not delete a bitmap that is still selected into a context, so the old one goes
        // back first.
        SelectObject(source, previous);
        DeleteObject(bitmap);
    }
}

}  // namespace

// Hidden bitmaps count too, so the size does not change as elements are shown and hidden. A 200 x
// 100 bitmap at 0, 0 and a 50 x 40 one at 180, 10 give 230 x 100. Without bitmaps the extent stays
// 0 x 0.
SIZE gaugeExtent(HMODULE module, const WalkedGauge& gauge, std::vector<std::string>* problems) {
    SIZE extent = {0, 0};
    const std::vector<POINT> places = elementPlaces(gauge);
    for (size_t i = 0; i < gauge.elements.size(); ++i) {
        const WalkedElement& element = gauge.elements[i];
        if (!element.isBitmap()) continue;
        const auto* live = reinterpret_cast<const ElementCommon*>(static_cast<uintptr_t>(element.address));
        if (HBITMAP bitmap = loadElementBitmap(module, *live, problems)) {
            const SIZE size = bitmapSize(bitmap);
            DeleteObject(bitmap);
            if (places[i].x + size.cx > extent.cx) extent.cx = places[i].x + size.cx;
            if (places[i].y + size.cy > extent.cy) extent.cy = places[i].y + size.cy;
        }
    }
    return extent;
}

std::string faceDrawnFor(const TextElement& element) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = createElementFont(element, element.height);
    HGDIOBJ previous = SelectObject(dc, font);
    char face[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return face;
}

// Measures at the full height first and returns it when the text fits. Otherwise it scales the
// height by the width ratio and steps one pixel at a time from there. A height already at or below
// the smallest is returned unmeasured.
int fontHeightFor(const TextElement& element, const std::string& text, int gaugeHeight) {
    int height = element.height < gaugeHeight ? element.height : gaugeHeight;
    if (height <= smallestFontHeight) return height;
    HDC dc = CreateCompatibleDC(nullptr);
    int tries = 0;
    auto fits = [&](int cell) {
        ++tries;
        return textWidth(dc, element, cell, text) <= element.width;
    };
    const int widthAtBox = textWidth(dc, element, height, text);
    if (widthAtBox > element.width) {
        // A text's width grows about in step with its cell: start from that
        // guess and step to the tallest cell that fits, with a bound on the
        // fonts made, whatever the box.
        constexpr int mostTries = 24;
        // With a height of 40, a box 100 wide and a text 250 wide, the guess is 40 * 100 / 250 =
        // 16. The product is taken in 64 bits so that a large box cannot overflow it.
        const int guess = static_cast<int>(int64_t{height} * element.width / (widthAtBox > 0 ? widthAtBox : 1));
        // The full height is already known to be too wide, so the search starts no higher than one
        // below it. At the lower end the smallest height is accepted even if the text is still too
        // wide.
        int cell = guess < smallestFontHeight ? smallestFontHeight : guess >= height ? height - 1 : guess;
        if (fits(cell)) {
            while (cell + 1 < height && tries < mostTries && fits(cell + 1)) ++cell;
        } else {
            while (cell > smallestFontHeight && tries < mostTries && !fits(cell)) --cell;
        }
        height = cell;
    }
    DeleteDC(dc);
    return height;
}

PanelCanvas::PanelCanvas(int width, int height, std::vector<std::string>* problems) : width_(width), height_(height) {
    // Leaves canvas_ null, which paint, recover and the destructor all test before touching the
    // contexts.
    if (width <= 0 || height <= 0) return;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;  // rows from the top
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    canvas_ = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (!canvas_) {
        problems->push_back("GDI would not make a " + std::to_string(width) + " x " + std::to_string(height) +
                            " canvas");
        return;
    }
    // At 32 bits a pixel the rows have no padding, so width * height * 4 bytes cover the whole
    // section.
    std::memset(bits_, 0, static_cast<size_t>(width) * height * 4);
    dc_ = CreateCompatibleDC(nullptr);
    source_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, canvas_);
    // Saved after the canvas is selected, so restoring this state keeps the canvas in place.
    savedState_ = SaveDC(dc_);
    sourceState_ = SaveDC(source_);
}

PanelCanvas::~PanelCanvas() {
    if (!canvas_) return;
    // Restoring the states first lets go of anything an unfinished paint left selected. The canvas
    // is then swapped out of its context, since it could not be deleted while selected there.
    RestoreDC(source_, sourceState_);
    RestoreDC(dc_, savedState_);
    SelectObject(dc_, previous_);
    DeleteDC(source_);
    DeleteDC(dc_);
    DeleteObject(canvas_);
}

void PanelCanvas::paint(const PlacedGauge& gauge) {
    if (!canvas_) return;
    // The clip set below belongs to this gauge alone; restoring the state at the end lifts it for
    // the next one.
    const int state = SaveDC(dc_);
    IntersectClipRect(dc_, gauge.x, gauge.y, gauge.x + gauge.extent.cx, gauge.y + gauge.extent.cy);
    const std::vector<POINT> places = elementPlaces(*gauge.gauge);
    // List order is paint order, so a later element covers an earlier one where they overlap.
    for (size_t i = 0; i < gauge.gauge->elements.size(); ++i) {
        const WalkedElement& element = gauge.gauge->elements[i];
        if (element.isBitmap()) {
            paintBitmap(dc_, source_, gauge.module, element, POINT{gauge.x + places[i].x, gauge.y + places[i].y});
        } else if (element.isText()) {
            auto text = gauge.texts.find(element.address);
            if (text == gauge.texts.end()) continue;  // never installed: nothing to show
            const POINT origin = originOf(*gauge.gauge, places, i);
            paintText(dc_, *reinterpret_cast<const TextElement*>(static_cast<uintptr_t>(element.address)), text->second,
                      POINT{gauge.x + origin.x, gauge.y + origin.y}, gauge.extent.cy);
        }
    }
    RestoreDC(dc_, state);
}

void PanelCanvas::recover() {
    if (!canvas_) return;
    // Back to the states saved when the canvas was made, saved again for the next gauge.
    RestoreDC(dc_, savedState_);
    RestoreDC(source_, sourceState_);
    // RestoreDC removes the state it returns to, along with those saved after it, so both must be
    // saved again for another recover or the destructor to use.
    savedState_ = SaveDC(dc_);
    sourceState_ = SaveDC(source_);
}

Picture PanelCanvas::picture() const {
    Picture picture;
    picture.width = width_;
    picture.height = height_;
    // A canvas GDI refused gives an all-black picture of the requested size; a size that is not
    // positive gives no pixels.
    picture.pixels.assign(width_ > 0 && height_ > 0 ? static_cast<size_t>(width_) * height_ : 0, 0);
    if (!canvas_) return picture;
    // GDI may still hold drawing calls in a batch, so they are flushed before the memory is read
    // directly.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits_);
    // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared: 0xFF102030
    // becomes 0x00102030.
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = pixels[i] & 0x00FFFFFF;
    return picture;
}
