// Test support for the soft keyboard: finds the pad and the information dialog among a
// process's windows, reads the key faces and clicks keys the way a user does (PINs the
// test holds masked, pin_residue.h).
#pragma once

#include "pin_residue.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace z7::test {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds kWindowWait { 10000 };

// A visible top-level window of process `pid` that `accept` takes, waited for up to
// `wait`; null when none came.
HWND waitForWindow(DWORD pid, const std::function<bool(HWND)>& accept,
    std::chrono::milliseconds wait = kWindowWait);
// The window's text (WM_GETTEXT, also across processes).
std::wstring windowText(HWND window);
bool isPadWindow(HWND window);
bool isInfoWindow(HWND window);

HWND waitForPad(DWORD pid = GetCurrentProcessId());
HWND waitForInfo(DWORD pid = GetCurrentProcessId());
// The information dialog's main line, then closed with its button.
std::wstring readAndCloseInfo(HWND info);
// Waits until `window` is gone; false when it stays.
bool waitUntilGone(HWND window, std::chrono::milliseconds wait = kWindowWait);

// The pad seen from outside.
class PadDriver {
public:
    explicit PadDriver(HWND pad)
        : pad_(pad)
    {
    }
    HWND window() const { return pad_; }

    // Control identifier -> face text of every key button shown.
    std::map<int, std::wstring> faces() const;
    HWND button(int id) const { return GetDlgItem(pad_, id); }
    // Clicks the key showing `face`; false when no key shows it.
    bool press(const std::wstring& face) const;
    bool pressChar(char c) const;
    void click(int id) const;
    // Types the masked PIN with the key buttons, switching case where it must.
    template <std::size_t N> bool type(const MaskedPin<N>& pin) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (!pressChar(pin.at(i)))
                return false;
        return true;
    }
    std::wstring strength() const;

private:
    HWND pad_;
};

} // namespace z7::test
