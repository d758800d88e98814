/*
 * Follows the GDI objects, windows, menus, icons and device contexts a module makes through its
 * imports, and tells which of them are left and which routine made them. The creating substitutes
 * call Windows and pass the handle through note, which files it in a shared map; the ending
 * substitutes drop it from the map and then call Windows. leftWindowObjects asks Windows which of
 * the remaining handles still exist and groups those by routine and kind. resetWindowObjects
 * empties the map and the count, and belongs before the stretch that is to be measured.
 */
#include "window_objects.h"

#include <windows.h>

#include <map>

#include "guard.h"
#include "object_watch.h"

namespace {

// Decides which question stillExists puts to Windows. Cursors go under icon, and a device context
// lent by GetDC or GetWindowDC is kept apart from one the module created, so that its own wording
// survives.
enum class Family { gdi, window, menu, icon, deviceContext };

// The kind is a bare pointer that nothing copies or frees here, so it must be a string literal.
struct Made {
    const char* kind;
    Family family;
    RoutineKey routine;
    HWND owner = nullptr;  // for a device context from GetDC: the window it belongs to
};

// Keyed by the handle's value, which Windows may give out again once the object is gone. Changed
// only under ObjectWatchLock.
std::map<uintptr_t, Made> live;
// Counts creations and does not go down on deletion: after three pens made and two deleted it is
// 3, while the map holds one.
int made;


// A null handle means that the creation failed, so nothing is noted. The handle is returned as it
// came, which lets each substitute wrap the Windows call in a single expression.
template <typename Handle>
Handle note(Handle handle, const char* kind, Family family, HWND owner = nullptr) {
    if (handle) {
        const RoutineKey routine = routineMakingObjects();
        ObjectWatchLock locked;
        // Assigned, not inserted: if an earlier object with this value went away unseen, its
        // record is replaced and the new object is put down to the routine that really made it.
        live[reinterpret_cast<uintptr_t>(handle)] = {kind, family, routine, owner};
        ++made;
    }
    return handle;
}

// A handle that was never noted, null among them, is simply not found, and the caller still passes
// it on to Windows.
template <typename Handle>
void forget(Handle handle) {
    ObjectWatchLock locked;
    live.erase(reinterpret_cast<uintptr_t>(handle));
}

// Asks Windows what the object is now, so it gives a useful answer only while the handle is valid;
// types not listed get the general name.
const char* gdiKind(HGDIOBJ object) {
    switch (GetObjectType(object)) {
        case OBJ_BRUSH: return "brush";
        case OBJ_PEN: case OBJ_EXTPEN: return "pen";
        case OBJ_FONT: return "font";
        case OBJ_BITMAP: return "bitmap";
        case OBJ_REGION: return "region";
        case OBJ_PAL: return "palette";
        case OBJ_MEMDC: case OBJ_DC: return "device context";
        default: return "GDI object";
    }
}

// Needed because an object can go without a watched call: destroying a window takes its child
// windows with it, and destroying a menu its submenus. Their records stay in the map, and this
// keeps them out of the report.
bool stillExists(uintptr_t handle, const Made& object) {
    switch (object.family) {
        case Family::gdi: return GetObjectType(reinterpret_cast<HGDIOBJ>(handle)) != 0;
        case Family::window: return IsWindow(reinterpret_cast<HWND>(handle));
        case Family::menu: return IsMenu(reinterpret_cast<HMENU>(handle));
        case Family::icon: {
            // GetIconInfo makes new bitmaps for its caller on each success, so both are deleted
            // here; otherwise every check of an icon would itself leave objects behind. The colour
            // bitmap is null for a black-and-white icon. It answers for cursors as well, which is
            // why they can share this family.
            ICONINFO info;
            if (!GetIconInfo(reinterpret_cast<HICON>(handle), &info)) return false;
            if (info.hbmMask) DeleteObject(info.hbmMask);
            if (info.hbmColor) DeleteObject(info.hbmColor);
            return true;
        }
        case Family::deviceContext: return GetObjectType(reinterpret_cast<HGDIOBJ>(handle)) != 0;
    }
    return false;
}

// GDI: the creating functions, noted under the kind of what they made.
HBRUSH WINAPI madeSolidBrush(COLORREF colour) { return note(CreateSolidBrush(colour), "brush", Family::gdi); }
HBRUSH WINAPI madeHatchBrush(int hatch, COLORREF colour) { return note(CreateHatchBrush(hatch, colour), "brush", Family::gdi); }
HBRUSH WINAPI madePatternBrush(HBITMAP bitmap) { return note(CreatePatternBrush(bitmap), "brush", Family::gdi); }
HBRUSH WINAPI madeBrushIndirect(const LOGBRUSH* brush) { return note(CreateBrushIndirect(brush), "brush", Family::gdi); }
HPEN WINAPI madePen(int style, int width, COLORREF colour) { return note(CreatePen(style, width, colour), "pen", Family::gdi); }
HPEN WINAPI madePenIndirect(const LOGPEN* pen) { return note(CreatePenIndirect(pen), "pen", Family::gdi); }
HFONT WINAPI madeFontIndirectA(const LOGFONTA* font) { return note(CreateFontIndirectA(font), "font", Family::gdi); }
HFONT WINAPI madeFontIndirectW(const LOGFONTW* font) { return note(CreateFontIndirectW(font), "font", Family::gdi); }
HFONT WINAPI madeFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                       DWORD underline, DWORD strikeOut, DWORD charset, DWORD precision, DWORD clip, DWORD quality,
                       DWORD pitch, LPCSTR face) {
    return note(CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charset,
                            precision, clip, quality, pitch, face),
                "font", Family::gdi);
}
// Filed under gdi, since the module owns this device context and ends it with DeleteDC, unlike
// those from GetDC, which are given back with ReleaseDC.
HDC WINAPI madeCompatibleDc(HDC dc) { return note(CreateCompatibleDC(dc), "device context", Family::gdi); }
HBITMAP WINAPI madeCompatibleBitmap(HDC dc, int width, int height) {
    return note(CreateCompatibleBitmap(dc, width, height), "bitmap", Family::gdi);
}
HBITMAP WINAPI madeBitmap(int width, int height, UINT planes, UINT bits, const void* data) {
    return note(CreateBitmap(width, height, planes, bits, data), "bitmap", Family::gdi);
}
HBITMAP WINAPI madeDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    return note(CreateDIBSection(dc, info, usage, bits, section, offset), "bitmap", Family::gdi);
}
HRGN WINAPI madeRectRgn(int left, int top, int right, int bottom) {
    return note(CreateRectRgn(left, top, right, bottom), "region", Family::gdi);
}
// The record goes before the object does. Once Windows has freed the handle, another thread may be
// given the same value, and forgetting afterwards would drop that new object's record. The other
// ending substitutes keep the same order.
BOOL WINAPI deletedObject(HGDIOBJ object) {
    forget(object);
    return DeleteObject(object);
}
BOOL WINAPI deletedDc(HDC dc) {
    forget(dc);
    return DeleteDC(dc);
}

// USER: bitmaps from resources, windows, menus, icons, the device contexts it lends.
HBITMAP WINAPI madeLoadedBitmapA(HINSTANCE instance, LPCSTR name) {
    return note(LoadBitmapA(instance, name), "bitmap", Family::gdi);
}
HANDLE WINAPI madeLoadedImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    HANDLE image = LoadImageA(instance, name, type, width, height, flags);
    // A shared image is not the module's to destroy, so noting it would report it as left behind.
    if (flags & LR_SHARED) return image;  // the system's to keep
    // The type decides the family: a bitmap is a GDI object that GetObjectType knows, while icons
    // and cursors must be asked about through GetIconInfo.
    if (type == IMAGE_BITMAP) return note(image, "bitmap", Family::gdi);
    return note(image, type == IMAGE_CURSOR ? "cursor" : "icon", Family::icon);
}
HWND WINAPI madeWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, HINSTANCE instance, void* parameter) {
    return note(CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter),
                "window", Family::window);
}
BOOL WINAPI destroyedWindow(HWND window) {
    forget(window);
    return DestroyWindow(window);
}
HMENU WINAPI madeMenu() { return note(CreateMenu(), "menu", Family::menu); }
HMENU WINAPI madePopupMenu() { return note(CreatePopupMenu(), "menu", Family::menu); }
BOOL WINAPI destroyedMenu(HMENU menu) {
    forget(menu);
    return DestroyMenu(menu);
}
HICON WINAPI madeIconIndirect(ICONINFO* info) { return note(CreateIconIndirect(info), "icon", Family::icon); }
BOOL WINAPI destroyedIcon(HICON icon) {
    forget(icon);
    return DestroyIcon(icon);
}
HDC WINAPI lentDc(HWND window) { return note(GetDC(window), "device context from GetDC", Family::deviceContext, window); }
HDC WINAPI lentWindowDc(HWND window) {
    return note(GetWindowDC(window), "device context from GetWindowDC", Family::deviceContext, window);
}
// The record is found by the device context alone; the window is only passed on to Windows.
int WINAPI releasedDc(HWND window, HDC dc) {
    forget(dc);
    return ReleaseDC(window, dc);
}

}  // namespace

// A creating function belongs here together with the one that ends its objects. If the ending goes
// unseen the record stays, and once Windows reuses the handle's value stillExists can take the
// newcomer for the old object. The signatures must match the imports exactly, since the casts hide
// a mismatch.
std::vector<ImportCounters::Substitute> windowObjectSubstitutes() {
    return {
        {"CreateSolidBrush", reinterpret_cast<void*>(&madeSolidBrush)},
        {"CreateHatchBrush", reinterpret_cast<void*>(&madeHatchBrush)},
        {"CreatePatternBrush", reinterpret_cast<void*>(&madePatternBrush)},
        {"CreateBrushIndirect", reinterpret_cast<void*>(&madeBrushIndirect)},
        {"CreatePen", reinterpret_cast<void*>(&madePen)},
        {"CreatePenIndirect", reinterpret_cast<void*>(&madePenIndirect)},
        {"CreateFontA", reinterpret_cast<void*>(&madeFontA)},
        {"CreateFontIndirectA", reinterpret_cast<void*>(&madeFontIndirectA)},
        {"CreateFontIndirectW", reinterpret_cast<void*>(&madeFontIndirectW)},
        {"CreateCompatibleDC", reinterpret_cast<void*>(&madeCompatibleDc)},
        {"CreateCompatibleBitmap", reinterpret_cast<void*>(&madeCompatibleBitmap)},
        {"CreateBitmap", reinterpret_cast<void*>(&madeBitmap)},
        {"CreateDIBSection", reinterpret_cast<void*>(&madeDibSection)},
        {"CreateRectRgn", reinterpret_cast<void*>(&madeRectRgn)},
        {"DeleteObject", reinterpret_cast<void*>(&deletedObject)},
        {"DeleteDC", reinterpret_cast<void*>(&deletedDc)},
        {"LoadBitmapA", reinterpret_cast<void*>(&madeLoadedBitmapA)},
        {"LoadImageA", reinterpret_cast<void*>(&madeLoadedImageA)},
        {"CreateWindowExA", reinterpret_cast<void*>(&madeWindowExA)},
        {"DestroyWindow", reinterpret_cast<void*>(&destroyedWindow)},
        {"CreateMenu", reinterpret_cast<void*>(&madeMenu)},
        {"CreatePopupMenu", reinterpret_cast<void*>(&madePopupMenu)},
        {"DestroyMenu", reinterpret_cast<void*>(&destroyedMenu)},
        {"CreateIconIndirect", reinterpret_cast<void*>(&madeIconIndirect)},
        {"DestroyIcon", reinterpret_cast<void*>(&destroyedIcon)},
        {"GetDC", reinterpret_cast<void*>(&lentDc)},
        {"GetWindowDC", reinterpret_cast<void*>(&lentWindowDc)},
        {"ReleaseDC", reinterpret_cast<void*>(&releasedDc)},
    };
}

// Objects made before this are no longer known: they are not reported as left, and deleting them
// later finds no record and does no harm.
void resetWindowObjects() {
    ObjectWatchLock locked;
    live.clear();
    made = 0;
}

int windowObjectsMade() { return made; }

// Only reads the map, so it may be asked repeatedly and each answer reflects what exists at that
// moment. Two brushes and a pen left by one routine give two groups, with counts 2 and 1. The
// groups come in the order of the handle values, not in the order of making.
std::vector<LeftObjects> leftWindowObjects() {
    ObjectWatchLock locked;
    std::vector<LeftObjects> left;
    for (const auto& [handle, object] : live) {
        if (!stillExists(handle, object)) continue;
        // For GDI objects the kind comes from Windows at the time of the report; for the rest it
        // is the literal noted when they were made.
        const char* kind = object.family == Family::gdi ? gdiKind(reinterpret_cast<HGDIOBJ>(handle)) : object.kind;
        if (object.family == Family::deviceContext) kind = object.kind;
        bool counted = false;
        for (LeftObjects& group : left)
            if (group.routine == object.routine && group.kind == kind) {
                ++group.count;
                counted = true;
            }
        if (!counted) left.push_back({object.routine, kind, 1});
    }
    return left;
}
