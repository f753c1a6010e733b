/*
 * Binds a C++ dialog object to its window: dialogProc stores the object in DWLP_USER at
 * WM_INITDIALOG and hands every later message to handle, which routes it to the virtual hooks. At
 * WM_NCDESTROY hwnd_ is cleared and onDestroyed runs. runModal runs its own message loop, dropping
 * Enter and Escape presses aimed at the dialog, until endDialog sets ended_ or WM_QUIT arrives.
 */
#include "dialog_base.h"

namespace z7::tool {

DialogBase::~DialogBase()
{
    if (hwnd_ && IsWindow(hwnd_)) {
        // Cleared first, so the messages of the destruction find no object and WM_NCDESTROY calls
        // no onDestroyed on an object being torn down.
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        DestroyWindow(hwnd_);
    }
}

HWND DialogBase::create(HWND parent, UINT templateId)
{
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), parent,
        dialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR DialogBase::runModal(HWND owner, UINT templateId)
{
    modal_ = true;
    ended_ = false;
    result_ = -1;
    if (!create(owner, templateId))
        return -1;
    // The owner is disabled only when it was enabled, and only then re-enabled, so a disabled
    // owner stays disabled.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    MSG message;
    while (!ended_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT is posted again so that an outer loop also ends; -1, an error, just leaves
            // the loop.
            if (got == 0)
                PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // Checked before IsDialogMessageW, which would otherwise turn Enter and Escape into IDOK
        // and IDCANCEL commands.
        if (isSwallowedKey(message))
            continue;
        if (!IsDialogMessageW(hwnd_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (hwnd_)
        DestroyWindow(hwnd_);
    modal_ = false;
    // result_ stays -1 when the loop ends without endDialog.
    return result_;
}

void DialogBase::endDialog(INT_PTR result)
{
    result_ = result;
    ended_ = true;
    // A modal dialog is destroyed by runModal after its loop; WM_NULL only makes GetMessageW
    // return so the loop sees ended_.
    if (!modal_ && hwnd_)
        DestroyWindow(hwnd_);
    else
        PostMessageW(hwnd_, WM_NULL, 0, 0); // wake the modal loop
}

bool DialogBase::isSwallowedKey(const MSG& message) const
{
    if (message.message != WM_KEYDOWN
        || (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE))
        return false;
    return message.hwnd == hwnd_ || IsChild(hwnd_, message.hwnd);
}

bool DialogBase::onCommand(WORD, WORD, HWND) { return false; }
bool DialogBase::onNotify(NMHDR*, LRESULT&) { return false; }
bool DialogBase::onMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

INT_PTR CALLBACK DialogBase::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<DialogBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DialogBase*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
    }
    // Messages before WM_INITDIALOG, and any after the destructor cleared DWLP_USER, find no
    // object and are left unhandled.
    if (!self)
        return FALSE;
    const INT_PTR result = self->handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->hwnd_ = nullptr;
        self->onDestroyed();
    }
    return result;
}

INT_PTR DialogBase::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return onInitDialog();
    case WM_COMMAND:
        return onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE
                                                                                         : FALSE;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (!onNotify(reinterpret_cast<NMHDR*>(lParam), result))
            return FALSE;
        // A dialog procedure's return value only says whether the message was handled; a
        // notification's own result must go in DWLP_MSGRESULT.
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
        return TRUE;
    }
    default: {
        INT_PTR result = FALSE;
        return onMessage(message, wParam, lParam, result) ? result : FALSE;
    }
    }
}

} // namespace z7::tool
