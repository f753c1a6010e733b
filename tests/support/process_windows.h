// Test support: the windows a process shows.
#pragma once

#include <windows.h>

namespace z7::test {

// The first visible dialog (#32770) among the top-level windows of `process`; nullptr
// while it shows none.
HWND visibleDialogOf(DWORD process);

// visibleDialogOf(`process`), asked every `pace` milliseconds until it finds one or
// `milliseconds` have passed.
HWND waitForDialogOf(DWORD process, DWORD milliseconds, DWORD pace = 20);

} // namespace z7::test
