// Helpers shared by the library's dialogs: the module's instance, the owner of a
// modal dialog, texts from the language file, and placing windows in pixels.
#pragma once

#include <windows.h>

#include <string>

namespace z7::pinpad {

HINSTANCE moduleInstance();

// The calling thread's active window (the caller's dialog), or none.
HWND ownerWindow();

// Sets the text of a window (or dialog item) from section PINPAD; keeps the template's
// text when the language file has no such key.
void setPadText(HWND window, const wchar_t* key);
void setPadItemText(HWND dialog, int id, const wchar_t* key);

// A rectangle given in dialog units, in pixels of `dialog`.
RECT dialogRect(HWND dialog, int x, int y, int width, int height);
void placeItem(HWND dialog, int id, const RECT& pixels);

// Gives the dialog this client size and centres it on its owner's monitor (or puts
// its top-left corner at x, y when either is non-zero).
void sizeAndPlace(HWND dialog, int clientWidth, int clientHeight, int x = 0, int y = 0);

// The size `text` takes in `window`'s font when wrapped at `width` pixels.
SIZE measureText(HWND window, const std::wstring& text, int width);

// A window's device context for the lifetime of the object.
class WindowDc {
public:
    explicit WindowDc(HWND window)
        : window_(window)
        , dc_(GetDC(window))
    {
    }
    ~WindowDc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and restores the previous one on exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object)
        : dc_(dc)
        , old_(object ? SelectObject(dc, object) : nullptr)
    {
    }
    ~SelectedObject()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace z7::pinpad
