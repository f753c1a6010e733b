#include "dialog_support.h"

#include "win_handles.h"

#include "pad_texts.h"

namespace z7::pinpad {

HINSTANCE moduleInstance()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&moduleInstance), &self);
    return self;
}

HWND ownerWindow() { return GetActiveWindow(); }

void setPadText(HWND window, const wchar_t* key)
{
    if (const auto text = readText(languageFile(), L"PINPAD", key))
        SetWindowTextW(window, text->c_str());
}

void setPadItemText(HWND dialog, int id, const wchar_t* key)
{
    setPadText(GetDlgItem(dialog, id), key);
}

RECT dialogRect(HWND dialog, int x, int y, int width, int height)
{
    RECT r { x, y, x + width, y + height };
    MapDialogRect(dialog, &r);
    return r;
}

void placeItem(HWND dialog, int id, const RECT& pixels)
{
    MoveWindow(GetDlgItem(dialog, id), pixels.left, pixels.top, pixels.right - pixels.left,
        pixels.bottom - pixels.top, FALSE);
}

void sizeAndPlace(HWND dialog, int clientWidth, int clientHeight, int x, int y)
{
    RECT frame { 0, 0, clientWidth, clientHeight };
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
        static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (x == 0 && y == 0) {
        HWND owner = GetWindow(dialog, GW_OWNER);
        MONITORINFO monitor { sizeof monitor, {}, {}, 0 };
        GetMonitorInfoW(
            MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& area = monitor.rcWork;
        x = area.left + (area.right - area.left - width) / 2;
        y = area.top + (area.bottom - area.top - height) / 2;
    }
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE measureText(HWND window, const std::wstring& text, int width)
{
    const window_dc dc(window);
    const selected_object font(
        dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT r { 0, 0, width, 0 };
    DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &r,
        DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return { r.right - r.left, r.bottom - r.top };
}

} // namespace z7::pinpad
