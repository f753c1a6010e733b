/*
 * Shows a modal message dialog from the module's template. DialogProc fills it in from the
 * DisplayInfo on WM_INITDIALOG and ends it on OK or Cancel. OnInitDialog picks one of three texts,
 * applies the language's layout, then centres the dialog over its owner. The object is reached
 * only through the init parameter, so it must outlive DoModal, which Show guarantees by keeping it
 * on its stack.
 */
#include "display_info.h"

#include "browser_window.h"
#include "code_module.h"
#include "control_language.h"
#include "display_info_text.h"
#include "text_keys.h"
#include "window_layout.h"

#include <algorithm>

namespace z7::web {
namespace {

// Centred over the owner's window, or over the work area without one, and kept on
// the work area of the monitor it lands on.
void placeOverOwner(HWND dialog, HWND owner)
{
    RECT self {};
    GetWindowRect(dialog, &self);
    RECT over {};
    // Without an owner, or when its rectangle cannot be read, the primary monitor's work area is
    // centred on instead.
    if (!owner || !GetWindowRect(owner, &over))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    const LONG width = self.right - self.left;
    const LONG height = self.bottom - self.top;
    // For example, an owner spanning 0 to 1000 and a dialog 400 wide give x = 300.
    LONG x = over.left + (over.right - over.left - width) / 2;
    LONG y = over.top + (over.bottom - over.top - height) / 2;
    MONITORINFO monitor { sizeof monitor, {}, {}, 0 };
    POINT centre { x + width / 2, y + height / 2 };
    // The monitor is chosen by the dialog's centre, nearest one if the centre lies off every
    // screen.
    if (GetMonitorInfoW(MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        // The lower bound is applied last, so a dialog wider than the work area keeps its left
        // edge on screen.
        x = std::max(area.left, std::min(x, area.right - width));
        y = std::max(area.top, std::min(y, area.bottom - height));
    }
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

CDlgDisplayInfo::CDlgDisplayInfo(const DisplayInfo& info, HWND owner)
    : m_info(info)
    , m_hOwner(owner)
{
}

INT_PTR CDlgDisplayInfo::DoModal()
{
    // An owner that has stopped answering would hang the dialog as it disables it: the
    // dialog then goes without one.
    m_hOwner = AnsweringWindow(m_hOwner);
    return DialogBoxParamW(codeModule(), MAKEINTRESOURCEW(IDD), m_hOwner, DialogProc,
        reinterpret_cast<LPARAM>(this));
}

void CDlgDisplayInfo::Show(
    std::int32_t count, const wchar_t* caption, const wchar_t* message, HWND owner)
{
    // The result of DoModal is dropped; Show reports nothing, not even a failure to show.
    CDlgDisplayInfo dialog({ count, caption, message }, owner);
    dialog.DoModal();
}

INT_PTR CALLBACK CDlgDisplayInfo::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // lParam here is the `this` passed by DoModal; it is not stored, so later messages cannot
        // reach the object.
        reinterpret_cast<CDlgDisplayInfo*>(lParam)->OnInitDialog(hwnd);
        return TRUE;
    case WM_COMMAND:
        // The close box and Escape arrive as IDCANCEL and end the dialog like OK.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

void CDlgDisplayInfo::OnInitDialog(HWND hwnd)
{
    if (m_info.caption)
        SetWindowTextW(hwnd, m_info.caption);
    SetDlgItemTextW(hwnd, IDOK, controlText(text_key::kOk).c_str());
    HWND second = GetDlgItem(hwnd, IDC_INFO_SECOND);
    if (m_info.message) {
        SetDlgItemTextW(hwnd, IDC_INFO_MAIN, m_info.message);
        ShowWindow(second, SW_HIDE);
    } else if (m_info.count != 0) {
        const std::wstring line = fillCount(controlText(text_key::kPinRemainTimes), m_info.count);
        SetDlgItemTextW(hwnd, IDC_INFO_MAIN, line.c_str());
        ShowWindow(second, SW_HIDE);
    } else {
        // In the blocked case the second control stays visible but is emptied.
        SetWindowTextW(second, L"");
        SetDlgItemTextW(hwnd, IDC_INFO_MAIN, controlText(text_key::kPinBlocked).c_str());
    }
    layOutFor(hwnd, uiLanguageId());
    // Placement comes after the layout so the centring uses the size the layout leaves.
    placeOverOwner(hwnd, m_hOwner);
}

} // namespace z7::web
