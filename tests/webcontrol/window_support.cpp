/*
 * TopWindow registers its window class once and keeps, as a window property, the handle sent with
 * the message kPadTarget. pump and pumpUntil run this thread's message loop against a deadline.
 * User waits on its own thread for the process's first dialog, plays its actions on it, and closes
 * the dialog if they leave it open, recording found_ and leftOpen_ for the test thread.
 */
#include "window_support.h"

#include "process_windows.h"

#include <chrono>

namespace z7::test {
namespace {

constexpr wchar_t kClassName[] = L"Z7WebTestTopWindow";
constexpr UINT kPadTarget = 3026;

LRESULT CALLBACK topWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPadTarget) {
        // The handle travels in lParam; padTarget reads it back and gives null until a first such
        // message.
        SetPropW(hwnd, L"Z7PadTarget", reinterpret_cast<HANDLE>(lParam));
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemovePropW(hwnd, L"Z7PadTarget");
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void registerClass()
{
    // The function-local static runs the lambda once per process, so every later TopWindow reuses
    // the class.
    static const ATOM atom = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = topWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc);
    }();
    (void)atom;
}

} // namespace

TopWindow::TopWindow(const std::wstring& title)
{
    registerClass();
    hwnd_ = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
        100, 640, 360, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TopWindow::~TopWindow()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

HWND TopWindow::padTarget() const
{
    return static_cast<HWND>(GetPropW(hwnd_, L"Z7PadTarget"));
}

void pump(DWORD milliseconds)
{
    pumpUntil([] { return false; }, milliseconds);
}

bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // done is tested after each drain, so a condition set by a dispatched message is seen at
        // once; with milliseconds 0 the queue is still drained and done tested once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        // Waits until new input arrives or 10 ms pass, so the deadline is looked at roughly every
        // 10 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

std::wstring windowText(HWND window)
{
    wchar_t buffer[512] = {};
    // The zeroed buffer gives an empty string when no text comes back; longer texts are cut to 511
    // characters.
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

HWND waitForDialog() { return waitForDialogOf(GetCurrentProcessId(), 5000); }

User::User(std::function<void(HWND)> actions)
    : thread_([this, actions] {
        HWND dialog = waitForDialog();
        found_ = dialog != nullptr;
        if (!dialog)
            return;
        actions(dialog);
        // Gives the dialog up to 25 × 20 ms = 500 ms to close after the actions.
        for (int i = 0; i < 25 && IsWindow(dialog); ++i)
            Sleep(20);
        if (IsWindow(dialog)) {
            leftOpen_ = true;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    })
{
}

User::~User()
{
    if (thread_.joinable())
        thread_.join();
}

void User::finish()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace z7::test
