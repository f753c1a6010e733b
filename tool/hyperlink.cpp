/*
 * Implements the hyperlink child window. A process-wide window class and hand cursor are set up
 * once on first use, and each CHyperlink owns at most one window that it ties to itself through
 * GWLP_USERDATA. The shared window procedure reads that pointer back to paint the text, set the
 * cursor and open the target on a click. The object clears the pointer before it destroys its
 * window, and WM_NCDESTROY clears hwnd_ when the window goes some other way, for example with its
 * parent, so the object does not keep a dead handle.
 */
#include "hyperlink.h"

#include "win_handles.h"

#include <shellapi.h>

namespace z7::tool {
namespace {

// The cursor resource of the old help viewer, used where the system lacks IDC_HAND.
constexpr WORD kHelpViewerHandCursor = 106;

// Process-wide state, filled in by the one-time setup in registerClass and only read afterwards,
// by registerClass and handCursor.
struct ClassSupport {
    bool registered = false;
    HCURSOR hand = nullptr;
    unique_hmodule helpViewer; // holds the fallback cursor; kept until the program ends
};

// A function-local static, so the state is built on the first call and lives until the program
// ends.
ClassSupport& classSupport()
{
    static ClassSupport support;
    return support;
}

// Prefers the system hand cursor and loads the module only when that cursor is absent, keeping the
// module in `helpViewer` so the cursor taken from it stays usable. Returns null when the Windows
// folder cannot be read, its path does not fit in MAX_PATH, or the module or its cursor fails to
// load.
HCURSOR obtainHandCursor(unique_hmodule& helpViewer)
{
    if (HCURSOR hand = LoadCursorW(nullptr, IDC_HAND))
        return hand;
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    // GetWindowsDirectoryW returns 0 on failure and MAX_PATH or more when the buffer is too small,
    // so neither count gives a usable path.
    if (n == 0 || n >= MAX_PATH)
        return nullptr;
    helpViewer.reset(LoadLibraryW((std::wstring(folder) + L"\\winhlp32.exe").c_str()));
    return helpViewer ? LoadCursorW(helpViewer.get(), MAKEINTRESOURCEW(kHelpViewerHandCursor))
                      : nullptr;
}

} // namespace

bool CHyperlink::registerClass()
{
    // The lambda runs once per process, even with concurrent callers, by the rules for static
    // local initialisation; a failed registration is not tried again.
    static const bool once = [] {
        ClassSupport& support = classSupport();
        WNDCLASSW windowClass {};
        windowClass.style = 0;
        windowClass.lpfnWndProc = &CHyperlink::windowProc;
        windowClass.cbWndExtra = 4;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kHyperlinkClass;
        support.registered = RegisterClassW(&windowClass) != 0;
        support.hand = obtainHandCursor(support.helpViewer);
        return true;
    }();
    (void)once;
    return classSupport().registered;
}

HCURSOR CHyperlink::handCursor() { return classSupport().hand; }

CHyperlink::~CHyperlink() { destroy(); }

bool CHyperlink::create(
    int left, int top, int right, int bottom, const wchar_t* target, HWND parent)
{
    // Registers on demand, so create also works when the start-up code has not registered the
    // class yet.
    registerClass();
    if (target)
        target_ = target;
    // The window title is the target, while paint draws text_, so the title and the visible text
    // can differ.
    hwnd_ = CreateWindowExW(0, kHyperlinkClass, target_.c_str(), WS_CHILD | WS_VISIBLE, left, top,
        right - left, bottom - top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent during CreateWindowExW itself arrive before this pointer is stored, so
    // windowProc sees a null object for them and must tolerate it.
    if (hwnd_)
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return hwnd_ != nullptr;
}

bool CHyperlink::recreate(
    int left, int top, int right, int bottom, const wchar_t* target, HWND parent)
{
    destroy();
    return create(left, top, right, bottom, target, parent);
}

void CHyperlink::setText(const std::wstring& text)
{
    text_ = text;
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

void CHyperlink::destroy()
{
    if (HWND window = hwnd_) {
        // Detaches the object first, so messages sent while DestroyWindow runs find no object, and
        // the WM_NCDESTROY branch leaves this object alone.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        DestroyWindow(window);
    }
}

void CHyperlink::paint(HWND window, HDC dc)
{
    RECT client {};
    GetClientRect(window, &client);
    LOGFONTW shape {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof shape, &shape);
    shape.lfUnderline = TRUE;
    shape.lfHeight -= 1; // one unit larger
    unique_gdi<HFONT> font(CreateFontIndirectW(&shape));
    // Declared after `font`, so it goes out of scope before the font does.
    selected_object selected(dc, font.get());
    SetTextColor(dc, kHyperlinkColour);
    SetBkMode(dc, TRANSPARENT);
    // Vertical centring alone: without DT_SINGLELINE the text starts at the top left.
    DrawTextW(dc, text_.c_str(), -1, &client, DT_VCENTER);
}

LRESULT CALLBACK CHyperlink::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null before create stores the pointer and after destroy clears it; every branch checks for
    // that.
    auto* self = reinterpret_cast<CHyperlink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        paint_scope painting(window);
        if (self)
            self->paint(window, painting.get());
        return 0;
    }
    case WM_SETCURSOR:
        if (HCURSOR hand = handCursor())
            SetCursor(hand);
        // Returning TRUE ends cursor handling for this message; the default procedure's own result
        // is discarded.
        DefWindowProcW(window, message, wParam, lParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        // The click hands the target to the shell's "open" verb; the result of ShellExecuteW is
        // not checked.
        if (self)
            ShellExecuteW(nullptr, L"open", self->target_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    case WM_NCDESTROY:
        // Clears the handle only while it still names this window, so a newer window of the same
        // object is left untouched.
        if (self && self->hwnd_ == window)
            self->hwnd_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace z7::tool
