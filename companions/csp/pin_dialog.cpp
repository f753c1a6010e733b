/*
 * Shows the modal PIN dialog and hands the typed PIN back through a PinBuffer whose address
 * travels in the WM_INITDIALOG lParam and is kept in DWLP_USER. Initialization applies the
 * language texts and layout, caps the field at kMaxPin characters and disables OK until the field
 * has text. OK moves the text into the buffer, wipes the local copy and clears the field; Cancel
 * clears the field as well.
 */
#include "pin_dialog.h"

#include "lang_texts.h"
#include "module_folder.h"
#include "pin_dialog_ids.h"
#include "window_layout.h"

#include <windows.h>

#include <cstring>

namespace z7::csp {
namespace {

void setText(HWND window, const std::wstring& text)
{
    // An empty text means the language file or key was missing, so the text already in the dialog
    // resource is kept.
    if (!text.empty())
        SetWindowTextW(window, text.c_str());
}

void applyTexts(HWND dialog)
{
    const LanguageTexts texts;
    setText(dialog, texts.text(L"PIN_CAPTION"));
    setText(GetDlgItem(dialog, IDC_CSP_PROMPT), texts.text(L"PIN_PROMPT"));
    setText(GetDlgItem(dialog, IDOK), texts.text(L"PIN_OK"));
    setText(GetDlgItem(dialog, IDCANCEL), texts.text(L"PIN_CANCEL"));
    layOutFor(dialog, texts.language());
}

// Moves the field's text into `pin` and clears the field; false when it is empty.
bool takePin(HWND dialog, PinBuffer& pin)
{
    // The buffer is larger than kMaxPin, the same limit EM_LIMITTEXT puts on the field, which
    // leaves room for the terminator.
    char text[vkey::kMaxPin + 2] = {};
    const UINT n = GetDlgItemTextA(dialog, IDC_CSP_PIN, text, sizeof text);
    const bool taken = n > 0 && pin.assign(text, std::strlen(text));
    secureWipe(text, sizeof text);
    SetDlgItemTextW(dialog, IDC_CSP_PIN, L"");
    return taken;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        applyTexts(dialog);
        SendDlgItemMessageW(dialog, IDC_CSP_PIN, EM_LIMITTEXT, vkey::kMaxPin, 0);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CSP_PIN:
            if (HIWORD(wParam) == EN_CHANGE)
                EnableWindow(GetDlgItem(dialog, IDOK),
                    GetWindowTextLengthW(GetDlgItem(dialog, IDC_CSP_PIN)) > 0);
            return TRUE;
        case IDOK: {
            auto* pin = reinterpret_cast<PinBuffer*>(GetWindowLongPtrW(dialog, DWLP_USER));
            // When no PIN can be taken the dialog stays open, but takePin has already cleared the
            // field.
            if (takePin(dialog, *pin))
                EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            SetDlgItemTextW(dialog, IDC_CSP_PIN, L"");
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

PinDialogResult runPinDialog(PinBuffer& pin)
{
    // Wiping first means a cancelled or unshown dialog leaves no earlier PIN in the buffer.
    pin.wipe();
    const INT_PTR result = DialogBoxParamW(moduleInstance(), MAKEINTRESOURCEW(IDD_CSP_PIN),
        GetActiveWindow(), dialogProc, reinterpret_cast<LPARAM>(&pin));
    if (result == IDOK)
        return PinDialogResult::Entered;
    // Any other result, such as -1 when the dialog could not be created, maps to NotShown.
    return result == IDCANCEL ? PinDialogResult::Cancelled : PinDialogResult::NotShown;
}

} // namespace z7::csp
