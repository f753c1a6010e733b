// Test support for the control's windows under the headless display driver: a plain
// top-level window, message pumping, and a user on a second thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace z7::test {

// A visible top-level window of this thread with a title; it records the last
// WM_PADTARGET it received.
class TopWindow {
public:
    explicit TopWindow(const std::wstring& title = L"Z7 test window");
    ~TopWindow();
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;
    HWND get() const { return hwnd_; }
    HWND padTarget() const;

private:
    HWND hwnd_ = nullptr;
};

// Dispatches this thread's messages for `milliseconds`.
void pump(DWORD milliseconds);
// Dispatches messages until `done` or `milliseconds` have passed; true when `done`.
bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds = 3000);

std::wstring windowText(HWND window);

// The first visible dialog (#32770) of this process, waited for up to five seconds.
HWND waitForDialog();

// Plays the user on a second thread while the test thread runs a modal window; a dialog
// it left open is closed afterwards so that the test cannot hang.
class User {
public:
    explicit User(std::function<void(HWND)> actions);
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;
    void finish();
    bool found() const { return found_; }
    bool leftOpen() const { return leftOpen_; }

private:
    std::atomic<bool> found_ { false };
    std::atomic<bool> leftOpen_ { false };
    std::thread thread_;
};

} // namespace z7::test
