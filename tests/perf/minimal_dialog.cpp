// The yardstick of the tool's start: a program that shows the tool's main dialog with
// the same controls (the tool's own templates: the dialog, its tab control with the three
// pages, the two selectors) and nothing else. It ends when the dialog is closed.
#include "resource.h"

#include <windows.h>

#include <commctrl.h>

#include <initializer_list>

namespace {

// Pages have no behaviour of their own: returning TRUE for WM_INITDIALOG lets the system set the
// default focus, and every other message goes to the default dialog handling.
INT_PTR CALLBACK pageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        HWND tab = GetDlgItem(dialog, IDC_PAGES);
        const wchar_t* const tabs[] = { L"U-shield", L"Certificates", L"About" };
        // Three tabs, in the same order as the three page templates created below.
        for (int i = 0; i < 3; ++i) {
            TCITEMW item {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(tabs[i]);
            TabCtrl_InsertItem(tab, i, &item);
        }
        RECT area {};
        GetClientRect(tab, &area);
        // The tab control's client area is shrunk to its display area below the tab strip, so the
        // pages cover only that part.
        TabCtrl_AdjustRect(tab, FALSE, &area);
        for (int page : { IDD_DIALOG_USHIELD, IDD_DIALOG_CERTIFICATE, IDD_DIALOG_ABOUT }) {
            // Each page is a child of the tab control, so the area's coordinates are relative to
            // it; only the U-shield page is visible at start.
            HWND child = CreateDialogParamW(instance, MAKEINTRESOURCEW(page), tab, pageProc, 0);
            MoveWindow(
                child, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
            ShowWindow(child, page == IDD_DIALOG_USHIELD ? SW_SHOW : SW_HIDE);
        }
        // The selectors get one fixed key entry and two languages, each with its first item
        // selected.
        SendDlgItemMessageW(dialog, IDC_KEY_SELECTOR, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(L"SN:PLW2026000000001   LABEL:U-shield"));
        SendDlgItemMessageW(dialog, IDC_KEY_SELECTOR, CB_SETCURSEL, 0, 0);
        for (const wchar_t* language : { L"简体中文", L"English" })
            SendDlgItemMessageW(
                dialog, IDC_LANGUAGE_SELECTOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(language));
        SendDlgItemMessageW(dialog, IDC_LANGUAGE_SELECTOR, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        // Only IDCANCEL ends the dialog; every other command is swallowed by returning TRUE.
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // ICC_WIN95_CLASSES includes the tab control class, which must be registered before the dialog
    // template can create IDC_PAGES.
    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_WIN95_CLASSES };
    InitCommonControlsEx(&controls);
    // The dialog's result is discarded; the program exits with 0 however the dialog is closed.
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_QUILLTOOLS_DIALOG), nullptr, dialogProc, 0);
    return 0;
}
