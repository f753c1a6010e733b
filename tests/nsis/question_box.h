// Test support: the question boxes an installer shows while a test runs it, found by
// their caption, read and answered from the test.
#pragma once

#include <windows.h>

#include <string>

namespace plw::test {

// The visible box with `caption` other than `other`; null when none came within 20 s.
HWND waitForBox(const std::wstring& caption, HWND other = nullptr);

// The box's message text.
std::wstring boxText(HWND box);

// Presses `button` (IDOK, IDCANCEL...) and waits for the box to close.
void answer(HWND box, int button);

} // namespace plw::test
