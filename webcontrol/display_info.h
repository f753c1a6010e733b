// CDlgDisplayInfo: the web control's small modal message window, which tells the user
// how many PIN tries are left, that the PIN is blocked, or a message of the soft
// keyboard's. Its texts come from the language in force (section "TEXT"); the
// template's placeholders are always replaced or hidden.
#pragma once

#include "display_info_res.h"

#include <windows.h>

#include <cstdint>

namespace z7::web {

// The inputs of one showing.
struct DisplayInfo {
    std::int32_t count = 0; // tries left when there is no message; 0: the PIN is blocked
    const wchar_t* caption = nullptr; // window title; null keeps the template's
    const wchar_t* message = nullptr; // shown instead of the tries-left line when given
};

class CDlgDisplayInfo {
public:
    enum { IDD = IDD_DLG_DISPLAY_INFO };

    // `owner` may be null (the dialog then has no owner), as may an owner that does not
    // answer when the dialog opens.
    CDlgDisplayInfo(const DisplayInfo& info, HWND owner);
    CDlgDisplayInfo(const CDlgDisplayInfo&) = delete;
    CDlgDisplayInfo& operator=(const CDlgDisplayInfo&) = delete;

    // Runs the dialog modally on the calling thread until the user closes it (OK,
    // Escape or the close box): IDOK or IDCANCEL, -1 when it could not be shown.
    INT_PTR DoModal();

    // Shows the information and returns when the user has closed it.
    static void Show(
        std::int32_t count, const wchar_t* caption, const wchar_t* message, HWND owner);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND hwnd);

    DisplayInfo m_info;
    HWND m_hOwner;
};

} // namespace z7::web
