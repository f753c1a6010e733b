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

} // namespace z7::pinpad
