// A dialog from a template, with virtual handlers. Modal runs use a message loop of our
// own (like a framework's), so that Enter and Escape key-downs can be swallowed before
// the dialog manager turns them into OK and Cancel.
#pragma once

#include <windows.h>

namespace z7::tool {

class DialogBase {
public:
    DialogBase() = default;
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;
    virtual ~DialogBase();

    // Shows the dialog modally over `owner` until endDialog; returns its result.
    INT_PTR runModal(HWND owner, UINT templateId);
    // Creates the dialog modeless (child pages, tests); null on failure.
    HWND create(HWND parent, UINT templateId);

    HWND hwnd() const { return hwnd_; }
    HWND item(int id) const { return GetDlgItem(hwnd_, id); }
    void endDialog(INT_PTR result);

    // True when `message` is an Enter or Escape key-down for this dialog or one of its
    // descendants: such key-downs are dropped.
    bool isSwallowedKey(const MSG& message) const;

protected:
    virtual BOOL onInitDialog() { return TRUE; }
    // WM_COMMAND; true when handled.
    virtual bool onCommand(WORD id, WORD code, HWND control);
    // WM_NOTIFY; true when handled, with the result in `result`.
    virtual bool onNotify(NMHDR* header, LRESULT& result);
    // Any other message; true when handled, with the dialog procedure's result in `result`.
    virtual bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    // Called after the window is gone.
    virtual void onDestroyed() { }

private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    INT_PTR result_ = 0;
};

} // namespace z7::tool
