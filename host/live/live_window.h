// The window of panelhost live: the panel's frame at the top, drawn pixel for
// pixel as preview writes it (each pixel a scale x scale square), a status
// line under it (as many lines as its words take at the window's width), a
// line in red for gauges that are off the panel and why, then one row per
// variable: its id, its name when it has one, and an edit box holding its
// value. Beside all that, the inspector: each element's state, the latest
// events and service calls. A box that gains the focus has its value selected,
// so typing replaces it (Ctrl+A selects it again); Enter (or leaving the box)
// sets it; Up and Down step it by one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "preview/picture.h"

struct VariableRow {
    uint32_t id;
    std::string name;  // "" when none was given
    double value;
};

// What the user did since the last look.
struct WindowInput {
    enum class Kind { click, setVariable } kind;
    int x = 0;  // click: panel pixels, the scale taken out
    int y = 0;
    uint32_t id = 0;  // setVariable
    double value = 0;
};

class LiveWindow {
public:
    LiveWindow() = default;
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Opens the window, visible; false when Windows refused.
    bool open(const std::string& title, int scale);
    HWND handle() const { return window_; }
    // Where the panel's top-left pixel is on the screen.
    POINT panelOnScreen() const;

    void showFrame(const Picture& frame);
    void setStatus(const std::string& text);
    // The status line as shown: its lines, each within statusWidth() as
    // measureStatus() measures it in the line's font.
    const std::vector<std::string>& statusLines() const { return statusLines_; }
    int statusWidth() const;
    int measureStatus(const std::string& text) const;
    // The inspector's text (inspector.h); the window grows to hold it.
    void setInspector(const std::string& text);
    // What keeps gauges off the panel (a module that did not load, a gauge
    // that crashed or hung); "" when every gauge is on it.
    void setNotice(const std::string& text);
    // Adds rows for new ids and shows the values of the others, except in the
    // box being edited.
    void showVariables(const std::vector<VariableRow>& rows);

    // Handles the messages waiting; false once the window was closed.
    bool handleMessages();
    std::vector<WindowInput> takeInput();

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK editProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Row {
        uint32_t id;
        std::string name;
        HWND label;
        HWND edit;
        double shown;
    };
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void layOut();
    void applyEdit(Row& row, double step);
    int leftWidth() const;
    Row* rowOfEdit(HWND edit);

    HWND window_ = nullptr;
    HWND status_ = nullptr;
    HWND notice_ = nullptr;
    HWND inspector_ = nullptr;
    std::string inspectorText_;
    int inspectorHeight_ = 0;
    std::string statusText_;
    std::vector<std::string> statusLines_{std::string()};
    HFONT font_ = nullptr;
    int scale_ = 1;
    int panelWidth_ = 0;   // in window pixels
    int panelHeight_ = 0;
    std::vector<uint32_t> scaled_;  // the frame at the scale, 0x00RRGGBB rows from the top
    std::vector<Row> rows_;
    std::vector<WindowInput> input_;
    bool closed_ = false;
    WNDPROC editDefault_ = nullptr;
};
