// The tool's hyperlink control: a child window of the private class "STATIC_HYPER" that
// draws its text underlined in blue, shows the hand cursor and hands its target (an
// address or a file) to the shell's "open" verb when clicked.
#pragma once

#include <windows.h>

#include <string>

namespace z7::tool {

inline constexpr const wchar_t kHyperlinkClass[] = L"STATIC_HYPER";
inline constexpr COLORREF kHyperlinkColour = RGB(0, 0, 200);

class CHyperlink {
public:
    CHyperlink() = default;
    ~CHyperlink();
    CHyperlink(const CHyperlink&) = delete;
    CHyperlink& operator=(const CHyperlink&) = delete;

    // Registers the window class and obtains the hand cursor, once per process; the
    // program does so before it starts. True when the class is available.
    static bool registerClass();
    // The hand cursor over links; null when the system has none.
    static HCURSOR handCursor();

    // A visible child of `parent` at the given client pixels, titled with the target.
    // A null `target` keeps the one stored before. True when the window exists.
    bool create(int left, int top, int right, int bottom, const wchar_t* target, HWND parent);
    // Destroys the window, if any, and creates it again.
    bool recreate(int left, int top, int right, int bottom, const wchar_t* target, HWND parent);
    // Replaces the shown text; the window shows it from its next paint.
    void setText(const std::wstring& text);
    void destroy();

    HWND hwnd() const { return hwnd_; }
    const std::wstring& target() const { return target_; }
    const std::wstring& text() const { return text_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HWND window, HDC dc);

    std::wstring target_;
    std::wstring text_;
    HWND hwnd_ = nullptr;
};

} // namespace z7::tool
