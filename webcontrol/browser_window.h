// The window that owns the soft keyboard and its dialogs: the browser window that shows
// the bank's page. Loaded by the browser, the control takes the foreground window (if it
// answers). Loaded
// by a local web-service host, it looks for the browser window (Chrome or Edge, as the
// foreground window's title says) among all top-level windows; a window that does not
// answer within a bounded wait counts as untitled, so a hung window cannot hang the
// control or become the owner.
#pragma once

#include <windows.h>

#include <string>

namespace z7::web {

// The owner window for the soft keyboard, or null. Clears and sets the remembered window.
HWND FindParentWindow();

// The same for a host program whose executable is `hostPath`.
HWND FindParentWindowFor(const std::wstring& hostPath);

// The window the last scan remembered (null after a scan that found none).
HWND RememberedParentWindow();

// How long the scan waits for one window's title, and for any window to answer.
inline constexpr UINT kTitleWaitMs = 200;

// `window` when it answers a message within kTitleWaitMs, else null: a window that does
// not answer would hang whoever makes it the owner of a modal window (disabling the
// owner waits for it).
HWND AnsweringWindow(HWND window);

} // namespace z7::web
