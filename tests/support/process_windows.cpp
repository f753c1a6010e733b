/*
 * Finds a visible standard dialog (class "#32770") of a given process, at once or by polling.
 * visibleDialogOf passes a DialogSearch to EnumWindows, and findDialog fills it with the first
 * match. waitForDialogOf repeats that search through waitUntil and keeps the last result, so it
 * returns nullptr when time runs out.
 */
#include "process_windows.h"

#include "wait_until.h"

#include <string>

namespace z7::test {
namespace {

struct DialogSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK findDialog(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<DialogSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner != search->process || !IsWindowVisible(window)
        || std::wstring(className) != L"#32770")
        return TRUE;
    search->found = window;
    // Returning FALSE stops EnumWindows at the first match, leaving `found` set. Windows of other
    // processes, hidden windows and other classes return TRUE and let the enumeration go on.
    return FALSE;
}

} // namespace

HWND visibleDialogOf(DWORD process)
{
    DialogSearch search { process, nullptr };
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitForDialogOf(DWORD process, DWORD milliseconds, DWORD pace)
{
    HWND dialog = nullptr;
    waitUntil([&] { return (dialog = visibleDialogOf(process)) != nullptr; }, milliseconds, pace);
    return dialog;
}

} // namespace z7::test
