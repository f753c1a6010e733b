/*
 * Picks the owner window for the soft keyboard. FindParentWindowFor first clears the remembered
 * window. For a path without a host mark it returns the foreground window if that answers;
 * otherwise it reads the foreground title, chooses a browser rule and enumerates all top-level
 * windows, remembering each match. One TitleReader serves a whole scan, so a thread found deaf is
 * skipped for the rest of that scan.
 */
#include "browser_window.h"

#include "browser_match.h"

#include <algorithm>
#include <vector>

namespace z7::web {
namespace {

constexpr int kTitleChars = 260;

// Module-wide and unlocked: calls arrive one at a time on the apartment's thread.
HWND g_remembered = nullptr;

// Reads window titles, waiting a bounded time for each window; once a thread has not
// answered, its other windows are not asked again.
class TitleReader {
public:
    std::wstring titleOf(HWND window)
    {
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        // Thread 0 means the window no longer exists.
        if (!thread || std::find(deaf_.begin(), deaf_.end(), thread) != deaf_.end())
            return {};
        wchar_t title[kTitleChars] = {};
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXT, kTitleChars, reinterpret_cast<LPARAM>(title),
                SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kTitleWaitMs, &copied)) {
            // Only a timeout or a hung window marks the thread; any other failure skips just this
            // window.
            if (GetLastError() == ERROR_TIMEOUT || IsHungAppWindow(window))
                deaf_.push_back(thread);
            return {};
        }
        // The last character is forced to a terminator, whatever the window wrote.
        title[kTitleChars - 1] = L'\0';
        return title;
    }

private:
    std::vector<DWORD> deaf_;
};

struct Scan {
    BrowserRule rule;
    TitleReader* titles;
};

BOOL CALLBACK visit(HWND window, LPARAM context)
{
    auto& scan = *reinterpret_cast<Scan*>(context);
    // Each match overwrites the one before, so the last matching window in enumeration order wins;
    // returning TRUE lets the enumeration visit every window.
    if (matchesRule(scan.rule, scan.titles->titleOf(window)))
        g_remembered = window;
    return TRUE;
}

} // namespace

HWND FindParentWindowFor(const std::wstring& hostPath)
{
    g_remembered = nullptr;
    // Not a host, so the remembered window stays null.
    if (!isWebServiceHost(hostPath))
        return AnsweringWindow(GetForegroundWindow());
    TitleReader titles;
    HWND foreground = GetForegroundWindow();
    // No foreground window gives an empty title, and so the rule None.
    const BrowserRule rule = browserRuleOf(foreground ? titles.titleOf(foreground) : L"");
    if (rule == BrowserRule::None)
        return nullptr;
    Scan scan { rule, &titles };
    EnumWindows(visit, reinterpret_cast<LPARAM>(&scan));
    return g_remembered;
}

HWND FindParentWindow()
{
    wchar_t path[kTitleChars] = {};
    // A path longer than the buffer is cut short; the last character is forced to a terminator.
    GetModuleFileNameW(nullptr, path, kTitleChars);
    path[kTitleChars - 1] = L'\0';
    return FindParentWindowFor(path);
}

HWND RememberedParentWindow() { return g_remembered; }

HWND AnsweringWindow(HWND window)
{
    DWORD_PTR result = 0;
    if (!window
        || !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT,
            kTitleWaitMs, &result))
        return nullptr;
    return window;
}

} // namespace z7::web
