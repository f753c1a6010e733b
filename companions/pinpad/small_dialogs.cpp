#include "small_dialogs.h"

#include "dialog_support.h"
#include "pad_language.h"
#include "pad_strings.h"
#include "pad_texts.h"
#include "pinpad_resource.h"
#include "vkey_store.h"
#include "window_layout.h"

#include <algorithm>

namespace z7::pinpad {
namespace {

template <typename Dialog>
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const BOOL result = reinterpret_cast<Dialog*>(lParam)->initialise(dialog);
        layOutFor(dialog, currentLanguage());
        return result;
    }
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (self && message == WM_COMMAND) {
        self->command(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Runs a dialog template with `Dialog` as its state: Dialog::initialise(HWND) answers
// WM_INITDIALOG, Dialog::command(HWND, id, code) handles WM_COMMAND.
template <typename Dialog> INT_PTR runDialog(int templateId, Dialog& state)
{
    return DialogBoxParamW(moduleInstance(), MAKEINTRESOURCEW(templateId), ownerWindow(),
        &dialogProcedure<Dialog>, reinterpret_cast<LPARAM>(&state));
}

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void setOkCancelTexts(HWND dialog)
{
    setPadItemText(dialog, IDOK, L"PAD_OK");
    setPadItemText(dialog, IDCANCEL, L"PAD_CANCEL");
}

struct LabelDialog {
    std::string label;
    bool trimming = false;

    BOOL initialise(HWND dialog)
    {
        setPadText(dialog, L"PAD_LABEL_TITLE");
        setPadItemText(dialog, IDC_LABEL_PROMPT, L"PAD_LABEL_PROMPT");
        setPadItemText(dialog, IDC_LABEL_HINT, L"PAD_LABEL_HINT");
        setOkCancelTexts(dialog);
        HWND edit = GetDlgItem(dialog, IDC_LABEL_EDIT);
        SetWindowTextW(edit, vkey::widen(label).c_str());
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return FALSE;
    }

    void command(HWND dialog, int id, int code)
    {
        if (id == IDC_LABEL_EDIT && code == EN_CHANGE && !trimming)
            keepWithinLimit(GetDlgItem(dialog, IDC_LABEL_EDIT));
        else if (id == IDOK && code == BN_CLICKED) {
            label = truncateUtf8(
                vkey::narrow(windowText(GetDlgItem(dialog, IDC_LABEL_EDIT))), kLabelBytes);
            EndDialog(dialog, IDOK);
        } else if (id == IDCANCEL && code == BN_CLICKED)
            EndDialog(dialog, IDCANCEL);
    }

    // The label counts UTF-8 bytes (a Chinese character takes three): text typed past the
    // limit is taken back.
    void keepWithinLimit(HWND edit)
    {
        const std::string typed = vkey::narrow(windowText(edit));
        if (typed.size() <= kLabelBytes)
            return;
        trimming = true;
        SetWindowTextW(edit, vkey::widen(truncateUtf8(typed, kLabelBytes)).c_str());
        SendMessageW(edit, EM_SETSEL, GetWindowTextLengthW(edit), GetWindowTextLengthW(edit));
        trimming = false;
        MessageBeep(MB_ICONWARNING);
    }
};

struct KeyInfoDialog {
    const KeyInfoTexts& texts;

    BOOL initialise(HWND dialog)
    {
        setPadText(dialog, L"PAD_INFO_TITLE");
        setPadItemText(dialog, IDC_INFO_LABEL_NAME, L"PAD_INFO_LABEL");
        setPadItemText(dialog, IDC_INFO_SERIAL_NAME, L"PAD_INFO_SERIAL");
        setPadItemText(dialog, IDC_INFO_CAPACITY_NAME, L"PAD_INFO_CAPACITY");
        setPadItemText(dialog, IDC_INFO_COUNT_NAME, L"PAD_INFO_COUNT");
        setPadItemText(dialog, IDOK, L"PAD_OK");
        SetDlgItemTextW(dialog, IDC_INFO_LABEL, texts.label.c_str());
        SetDlgItemTextW(dialog, IDC_INFO_SERIAL, texts.serial.c_str());
        SetDlgItemTextW(dialog, IDC_INFO_CAPACITY, texts.capacity.c_str());
        SetDlgItemTextW(dialog, IDC_INFO_COUNT, texts.count.c_str());
        return TRUE;
    }

    void command(HWND dialog, int id, int code)
    {
        if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED)
            EndDialog(dialog, IDOK);
    }
};

struct MessageDialog {
    const std::wstring& caption;
    const std::wstring& text;
    bool confirm;

    BOOL initialise(HWND dialog)
    {
        SetWindowTextW(dialog, caption.c_str());
        SetDlgItemTextW(dialog, IDC_MESSAGE_TEXT, text.c_str());
        SendDlgItemMessageW(dialog, IDC_MESSAGE_ICON, STM_SETICON,
            reinterpret_cast<WPARAM>(LoadIconW(nullptr, confirm ? IDI_QUESTION : IDI_INFORMATION)),
            0);
        if (confirm) {
            setPadItemText(dialog, IDOK, L"PAD_YES");
            setPadItemText(dialog, IDCANCEL, L"PAD_NO");
        } else {
            setPadItemText(dialog, IDOK, L"PAD_OK");
            ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
        }
        layout(dialog);
        return TRUE;
    }

    // Wraps the text at a fixed width and fits the dialog around it.
    void layout(HWND dialog) const
    {
        const RECT margin = dialogRect(dialog, 0, 0, 7, 7);
        const RECT icon = dialogRect(dialog, 7, 7, 21, 20);
        const RECT gap = dialogRect(dialog, 0, 0, 8, 10);
        const RECT button = dialogRect(dialog, 0, 0, 50, 14);
        const RECT widest = dialogRect(dialog, 0, 0, 360, 300);
        const RECT narrowest = dialogRect(dialog, 0, 0, 160, 0);
        const int buttonWidth = button.right, buttonHeight = button.bottom;
        HWND textWindow = GetDlgItem(dialog, IDC_MESSAGE_TEXT);
        SIZE size = measureText(textWindow, text, widest.right);
        size.cx = std::max<LONG>(size.cx, narrowest.right);
        size.cy = std::min<LONG>(std::max<LONG>(size.cy, icon.bottom - icon.top), widest.bottom);
        const int textLeft = icon.right + gap.right;
        placeItem(dialog, IDC_MESSAGE_TEXT,
            { textLeft, margin.bottom, textLeft + size.cx, margin.bottom + size.cy });
        const int width = textLeft + size.cx + margin.right;
        const int top = margin.bottom + size.cy + gap.bottom;
        const int right = width - margin.right;
        if (confirm) {
            placeItem(dialog, IDOK,
                { right - 2 * buttonWidth - gap.right / 2, top, right - buttonWidth - gap.right / 2,
                    top + buttonHeight });
            placeItem(dialog, IDCANCEL, { right - buttonWidth, top, right, top + buttonHeight });
        } else {
            placeItem(dialog, IDOK, { right - buttonWidth, top, right, top + buttonHeight });
        }
        sizeAndPlace(dialog, width, top + buttonHeight + margin.bottom);
    }

    void command(HWND dialog, int id, int code)
    {
        if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED)
            EndDialog(dialog, id);
    }
};

struct ModeDialog {
    std::uint32_t current;
    std::uint32_t chosen;

    static const wchar_t* nameKey(std::uint32_t mode)
    {
        return mode == 0 ? L"PAD_MODE_HID" : L"PAD_MODE_BOT";
    }

    BOOL initialise(HWND dialog)
    {
        setPadText(dialog, L"PAD_MODE_TITLE");
        setPadItemText(dialog, IDC_MODE_CURRENT_NAME, L"PAD_MODE_CURRENT");
        setPadItemText(dialog, IDC_MODE_CURRENT, nameKey(current));
        setPadItemText(dialog, IDC_MODE_PROMPT, L"PAD_MODE_PROMPT");
        setPadItemText(dialog, IDC_MODE_HID, L"PAD_MODE_HID");
        setPadItemText(dialog, IDC_MODE_BOT, L"PAD_MODE_BOT");
        setOkCancelTexts(dialog);
        // Only the other mode can be chosen.
        const int currentButton = current == 0 ? IDC_MODE_HID : IDC_MODE_BOT;
        const int otherButton = current == 0 ? IDC_MODE_BOT : IDC_MODE_HID;
        EnableWindow(GetDlgItem(dialog, currentButton), FALSE);
        CheckRadioButton(dialog, IDC_MODE_HID, IDC_MODE_BOT, otherButton);
        chosen = current == 0 ? 1 : 0;
        return TRUE;
    }

    void command(HWND dialog, int id, int code)
    {
        if (id == IDOK && code == BN_CLICKED) {
            chosen = IsDlgButtonChecked(dialog, IDC_MODE_BOT) == BST_CHECKED ? 1 : 0;
            EndDialog(dialog, IDOK);
        } else if (id == IDCANCEL && code == BN_CLICKED) {
            EndDialog(dialog, IDCANCEL);
        }
    }
};

} // namespace

std::optional<std::string> editLabel(const std::string& label)
{
    LabelDialog state { label };
    if (runDialog(IDD_LABEL_EDIT, state) != IDOK)
        return std::nullopt;
    return state.label;
}

void showKeyInfo(const KeyInfoTexts& texts)
{
    KeyInfoDialog state { texts };
    runDialog(IDD_KEY_INFO, state);
}

bool showMessage(const std::wstring& caption, const std::wstring& text, bool confirm)
{
    MessageDialog state { caption, text, confirm };
    const INT_PTR ended = runDialog(IDD_MESSAGE, state);
    return !confirm || ended == IDOK;
}

std::optional<std::uint32_t> chooseMode(std::uint32_t current)
{
    ModeDialog state { current, current };
    if (runDialog(IDD_MODE, state) != IDOK)
        return std::nullopt;
    return state.chosen;
}

} // namespace z7::pinpad
