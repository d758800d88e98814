/*
 * Shows a scaled panel picture in a Win32 window with text and variable rows around it, and queues
 * what the user does there. Nothing runs by itself: the caller opens the window first, then passes
 * in frames, texts and values, calls handleMessages to dispatch waiting messages, and collects
 * clicks and edits with takeInput. Frames are kept as a scaled copy, so a repaint needs no caller.
 * Anything that changes the panel's size, the number of status lines, the rows or the inspector's
 * height goes through layOut, which places each control and resizes the window. Windows finds the
 * object again through the window's user data.
 */
#include "live_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "common/text_fields.h"
#include "common/text_format.h"
#include "common/wide_text.h"
#include "status_text.h"

namespace {

const wchar_t liveWindowClass[] = L"PanelhostLiveWindow";
constexpr int margin = 6;
constexpr int lineHeight = 22;
constexpr int labelWidth = 220;
constexpr int editWidth = 130;
// Wide enough for the first status line, the hint, in one line.
constexpr int leastWidth = 460;
// With the present numbers a row needs 220 + 130 + 3 * 6 = 368 pixels, within the 460 the left
// side has at least.
static_assert(leastWidth >= labelWidth + editWidth + 3 * margin, "a variable's row fits the window");
constexpr int inspectorWidth = 400;
// The window fits a screen of 768 lines; what the inspector holds past this is
// the latest calls of a large panel, which its first lines make room for.
constexpr int mostInspectorHeight = 560;

// Holds up to 127 characters, a longer text being cut there. The buffer starts zeroed, so a failed
// read gives "".
std::string windowText(HWND window) {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

// Destroying the window takes its child controls with it, and the messages this sends still reach
// handle() while the members exist. The font goes last, once no control uses it.
LiveWindow::~LiveWindow() {
    if (window_) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
}

bool LiveWindow::open(const std::string& title, int scale) {
    scale_ = scale;
    // A window of UTF-16 text, so that a file name outside the code page shows as it is.
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = liveWindowClass;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // The class stays registered for the process, so a second LiveWindow finds it there already,
    // which is no failure.
    if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // The size 400 x 200 is only a start: layOut sets the real one before the window is shown.
    window_ = CreateWindowExW(0, liveWindowClass, wideFromUtf8(title).c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, 400, 200, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    if (!window_) return false;
    // Messages sent during creation came before this and went to DefWindowProcW. From here on
    // windowProcedure finds the object, which must stay at this address; the class cannot be
    // copied.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    // If this fails, font_ stays null: the controls keep their default font, and the measuring
    // code selects none either.
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font_ = CreateFontIndirectA(&metrics.lfMessageFont);
    status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 10, 10,
                              window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    notice_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 10, 10,
                              window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    inspector_ = CreateWindowExW(WS_EX_STATICEDGE, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0,
                                 10, 10, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (HWND line : {status_, notice_, inspector_})
        if (font_) SendMessageA(line, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    layOut();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    return true;
}

// The panel is painted at the client area's origin, so that point turned into screen coordinates
// is the answer.
POINT LiveWindow::panelOnScreen() const {
    POINT origin = {0, 0};
    ClientToScreen(window_, &origin);
    return origin;
}

void LiveWindow::showFrame(const Picture& frame) {
    const int width = frame.width * scale_;
    const int height = frame.height * scale_;
    scaled_.resize(static_cast<size_t>(width) * height);
    // Each window pixel takes the frame pixel it falls in: at scale 3, window x 6, 7 and 8 all
    // show frame x 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) scaled_[static_cast<size_t>(y) * width + x] = frame.at(x / scale_, y / scale_);
    if (width != panelWidth_ || height != panelHeight_) {
        panelWidth_ = width;
        panelHeight_ = height;
        // Has to follow the new panelWidth_ and panelHeight_, which it reads. setStatus by itself
        // would lay out again only if the number of lines changed, not when only the panel's size
        // did.
        layOut();
        setStatus(statusText_);  // broken again at the new width
    }
    RECT panel = {0, 0, panelWidth_, panelHeight_};
    // No erase is asked for, as paint() covers the whole rectangle; erasing first would make each
    // frame flicker.
    InvalidateRect(window_, &panel, FALSE);
}

int LiveWindow::leftWidth() const { return std::max(panelWidth_, leastWidth); }

// The least width gives 460 - 12 = 448 pixels for text, the same width layOut gives the status
// control.
int LiveWindow::statusWidth() const { return leftWidth() - 2 * margin; }

int LiveWindow::measureStatus(const std::string& text) const {
    HDC dc = GetDC(status_);
    // A DC from GetDC does not carry the control's font, so it is selected for the measuring and
    // the old one put back before the release. Otherwise lines would be broken for another font
    // than the one shown.
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    const std::wstring wide = wideFromUtf8(text);
    SIZE size = {};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(status_, dc);
    return size.cx;
}

// Broken into lines here, not by the control, so that the lines are known
// and the window can be laid out to hold them all.
void LiveWindow::setStatus(const std::string& text) {
    statusText_ = text;
    const std::vector<std::string> lines =
        linesWithin(text, statusWidth(), [this](const std::string& piece) { return measureStatus(piece); });
    std::string shown;
    for (const std::string& line : lines) shown += (shown.empty() ? "" : "\r\n") + line;
    SetWindowTextW(status_, wideFromUtf8(shown).c_str());
    // Only the number of lines moves what lies below; new words on as many lines need no layout.
    const bool moved = lines.size() != statusLines_.size();
    statusLines_ = lines;
    if (moved) layOut();
}

// Grows to hold the text and never shrinks, so the window does not jump as the calls come and go.
void LiveWindow::setInspector(const std::string& text) {
    // The same text again costs nothing: no repaint and no measuring.
    if (text == inspectorText_) return;
    inspectorText_ = text;
    const std::wstring wide = wideFromUtf8(text);
    SetWindowTextW(inspector_, wide.c_str());
    HDC dc = GetDC(inspector_);
    HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
    RECT room = {0, 0, inspectorWidth - 8, 0};
    // DT_CALCRECT draws nothing and only sets the rectangle's bottom for text wrapped at 392
    // pixels. A measured height of 300 becomes 308 below, and 600 is held at 560.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &room, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
    ReleaseDC(inspector_, dc);
    const int height = std::min(mostInspectorHeight, static_cast<int>(room.bottom - room.top) + 8);
    if (height > inspectorHeight_) {
        inspectorHeight_ = height;
        layOut();
    }
}

// layOut always gives the notice one line, so a new text needs no layout.
void LiveWindow::setNotice(const std::string& text) { SetWindowTextW(notice_, wideFromUtf8(text).c_str()); }

// Rows are matched by id and stay in the order their ids first came; an id missing from a later
// call keeps its row.
void LiveWindow::showVariables(const std::vector<VariableRow>& rows) {
    bool added = false;
    for (const VariableRow& wanted : rows) {
        auto row = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == wanted.id; });
        if (row == rows_.end()) {
            Row fresh = {wanted.id, "", nullptr, nullptr, wanted.value};
            fresh.label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX,
                                          0, 0, 10, 10, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
            fresh.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", numberWord(wanted.value).c_str(),
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 10, 10, window_,
                                         nullptr, GetModuleHandleA(nullptr), nullptr);
            for (HWND control : {fresh.label, fresh.edit})
                if (font_) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            // The box was created with the A functions, so it is subclassed and called through
            // them too. All boxes are of the EDIT class and share its procedure, so one saved
            // pointer serves them all.
            editDefault_ = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(fresh.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProcedure)));
            rows_.push_back(fresh);
            // push_back may have moved the rows, so the iterator is taken anew.
            row = rows_.end() - 1;
            row->name = "-";  // so that the label is written below
            added = true;
        }
        if (row->name != wanted.name) {
            row->name = wanted.name;
            const std::string label = std::to_string(wanted.id) + (wanted.name.empty() ? "" : "  " + wanted.name);
            SetWindowTextW(row->label, wideFromUtf8(label).c_str());
        }
        // NaN differs even from itself; without the second half a NaN value would rewrite its box
        // on each call.
        const bool same = row->shown == wanted.value || (row->shown != row->shown && wanted.value != wanted.value);
        // While a box has the focus, shown stays at what was last put in or applied from it. The
        // newer value is therefore still seen as different and written by the first call after the
        // focus has left.
        if (!same && GetFocus() != row->edit) {
            row->shown = wanted.value;
            SetWindowTextA(row->edit, numberWord(wanted.value).c_str());
        }
    }
    if (added) layOut();
}

// Stacks the controls downwards from the panel. With a panel 300 high, one status line and two
// rows, the status is at y 306, the notice at 328, the rows at 350 and 372, and y ends at 394. An
// inspector of no more than 388 then gives a client height of 400.
void LiveWindow::layOut() {
    const int width = leftWidth();
    int y = panelHeight_ + margin;
    const int statusHeight = lineHeight * static_cast<int>(statusLines_.size());
    MoveWindow(status_, margin, y, width - 2 * margin, statusHeight - 4, TRUE);
    y += statusHeight;
    MoveWindow(notice_, margin, y, width - 2 * margin, lineHeight - 4, TRUE);
    y += lineHeight;
    for (Row& row : rows_) {
        MoveWindow(row.label, margin, y + 3, labelWidth, lineHeight - 6, TRUE);
        MoveWindow(row.edit, 2 * margin + labelWidth, y, editWidth, lineHeight - 2, TRUE);
        y += lineHeight;
    }
    MoveWindow(inspector_, width, margin, inspectorWidth, std::max(inspectorHeight_, y - margin), TRUE);
    RECT frame = {0, 0, width + inspectorWidth + margin, std::max(y, inspectorHeight_ + margin) + margin};
    // The sizes so far are of the client area; this adds the caption and borders for the window's
    // style.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)), FALSE, 0);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Erased this time, because controls that moved leave their old places behind.
    InvalidateRect(window_, nullptr, TRUE);
}

bool LiveWindow::handleMessages() {
    MSG message;
    // Takes messages for all windows of this thread, the edit boxes included, and returns once
    // none wait. It has to be called on the thread that opened the window, again and again, or the
    // window stops responding.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !closed_;
}

std::vector<WindowInput> LiveWindow::takeInput() {
    std::vector<WindowInput> input;
    // The swap leaves the queue empty, so each input is handed out once, in the order it happened.
    input.swap(input_);
    return input;
}

LiveWindow::Row* LiveWindow::rowOfEdit(HWND edit) {
    for (Row& row : rows_)
        if (row.edit == edit) return &row;
    return nullptr;
}

// Serves Enter and leaving the box with step 0, and the Up and Down keys with 1 and -1: "3" with
// Up queues 4 and shows it. Text that is no number is replaced by the last value shown, and
// nothing is queued.
void LiveWindow::applyEdit(Row& row, double step) {
    double value = 0;
    const std::string text = trim(windowText(row.edit));
    if (!parseNumber(text, &value)) {
        SetWindowTextA(row.edit, numberWord(row.shown).c_str());
        return;
    }
    value += step;
    // Leaving a box unchanged queues nothing, so a value the gauge has set meanwhile is not
    // overwritten by the old one. Setting shown below also keeps Enter followed by leaving the box
    // from queuing the same value twice.
    if (step != 0 || value != row.shown) {
        WindowInput input{WindowInput::Kind::setVariable};
        input.id = row.id;
        input.value = value;
        input_.push_back(input);
        row.shown = value;
    }
    SetWindowTextA(row.edit, numberWord(value).c_str());
    SendMessageA(row.edit, EM_SETSEL, 0, -1);
}

void LiveWindow::paint() {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even before the first frame: they mark the area as painted, and
    // without them Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window_, &paint);
    if (!scaled_.empty()) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = panelWidth_;
        info.bmiHeader.biHeight = -panelHeight_;  // rows from the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, panelWidth_, panelHeight_, 0, 0, 0, panelHeight_, scaled_.data(), &info,
                          DIB_RGB_COLORS);
    }
    EndPaint(window_, &paint);
}

LRESULT LiveWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_LBUTTONDOWN: {
        // SetFocus sends the box its loss of focus before it returns, so an edit is queued ahead
        // of the click that ended it.
        SetFocus(window_);  // out of an edit box, which then applies what it holds
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        // The client area is larger than the panel; a click beside the panel only moves the focus.
        // At scale 2, window x 399 becomes panel x 199.
        if (x >= 0 && y >= 0 && x < panelWidth_ && y < panelHeight_) {
            WindowInput input{WindowInput::Kind::click};
            input.x = x / scale_;
            input.y = y / scale_;
            input_.push_back(input);
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == notice_) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(192, 0, 0));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // A system colour brush belongs to Windows and must not be deleted, so nothing is kept
            // here.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_KILLFOCUS)
            if (Row* row = rowOfEdit(reinterpret_cast<HWND>(lParam))) applyEdit(*row, 0);
        return 0;
    case WM_CLOSE:
        // Not passed on to DefWindowProcW, which would destroy the window at once. The handles
        // stay valid until the destructor, and handleMessages returns false from now on.
        closed_ = true;
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK LiveWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<LiveWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Covers messages from before the user data is set, when there is no object to hand them to.
    if (!self || self->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT CALLBACK LiveWindow::editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<LiveWindow*>(GetWindowLongPtrW(GetParent(edit), GWLP_USERDATA));
    Row* row = self ? self->rowOfEdit(edit) : nullptr;
    if (row && message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_UP || wParam == VK_DOWN)) {
        // Returning without the standard procedure keeps Up and Down from also moving the caret.
        self->applyEdit(*row, wParam == VK_UP ? 1.0 : wParam == VK_DOWN ? -1.0 : 0.0);
        return 0;
    }
    // GetKeyState is negative while the key is held down.
    if (row && message == WM_KEYDOWN && wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return 0;
    }
    // A handled WM_KEYDOWN still leaves the WM_CHAR that TranslateMessage made from it; Ctrl+A
    // arrives as character 1.
    if (row && message == WM_CHAR && (wParam == '\r' || wParam == 1)) return 0;  // no beep for Enter or Ctrl+A
    const WNDPROC standard = self ? self->editDefault_ : DefWindowProcA;
    // A box that gains the focus holds its value selected, so what is typed
    // replaces it; a click that brought the focus would put the caret where it
    // fell, so the value is selected after the click too.
    if (row && message == WM_LBUTTONDOWN && GetFocus() != edit) {
        const LRESULT result = CallWindowProcA(standard, edit, message, wParam, lParam);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return result;
    }
    if (row && message == WM_SETFOCUS) {
        const LRESULT result = CallWindowProcA(standard, edit, message, wParam, lParam);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return result;
    }
    return CallWindowProcA(standard, edit, message, wParam, lParam);
}
