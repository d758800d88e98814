// Prints what the controls of another program's window hold, as the user
// reads them: `window_texts TITLE` writes one line per line of each child
// window's text, "CLASS: LINE", in UTF-8. Exit 1 when no window has the title.
// WM_GETTEXT is carried across processes by the system, so the live window's
// status line, inspector and value boxes are read as they stand.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                          nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes, nullptr, nullptr);
    return text;
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    const LRESULT length = SendMessageW(child, WM_GETTEXTLENGTH, 0, 0);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    SendMessageW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    std::string all = utf8(text.data());
    size_t at = 0;
    do {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("%s: %s\n", utf8(className).c_str(), line.c_str());
        at = end + 1;
    } while (at <= all.size() && at < all.size());
    return TRUE;
}

}  // namespace

// The title in the code page's letters: the tests' titles are ASCII.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_texts TITLE\n");
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    if (!window) return 1;
    EnumChildWindows(window, printChild, 0);
    return 0;
}
