/*
 * Keeps the installer's arguments for the running export in one file-wide record and builds the
 * shared helpers on it. runExport must fill that record before the body runs, because
 * popParameter, setVariable and callerWindow read only the record. The remaining helpers are
 * system queries and text conversion that do not touch it.
 */
#include "plugin_frame.h"

#include "plugin_handles.h"

#include <algorithm>
#include <cwchar>

namespace plw {

namespace {

// The arguments of the export that runs now. The installer calls from one thread.
struct CallContext {
    HWND parent = nullptr;
    int stringSize = 0;
    wchar_t* variables = nullptr;
    nsis::StackEntry** stackTop = nullptr;
};
// Overwritten by each runExport and never cleared, so a helper called outside an export sees the
// previous call's values.
CallContext g_call;

} // namespace

bool popParameter(std::wstring& into, std::size_t capacity)
{
    if (!g_call.stackTop || !*g_call.stackTop)
        return false;
    nsis::StackEntry* top = *g_call.stackTop;
    // Both bounds leave room for a terminator: capacity 1024 and string size 1024 keep at most
    // 1023 characters, and wcsnlen stops there even when the entry is not terminated.
    std::size_t limit = capacity > 0 ? capacity - 1 : 0;
    limit = std::min(limit, g_call.stringSize > 0 ? static_cast<std::size_t>(g_call.stringSize - 1) : 0);
    const wchar_t* text = top->text;
    into.assign(text, wcsnlen(text, limit));
    trace(into);
    *g_call.stackTop = top->next;
    GlobalFree(top);
    return true;
}

void setVariable(int index, std::wstring_view text)
{
    if (!g_call.variables || g_call.stringSize <= 0 || index < 0)
        return;
    const auto size = static_cast<std::size_t>(g_call.stringSize);
    // Variables sit back to back, so $R0 (index 10) with string size 1024 starts 10240 characters
    // in.
    wchar_t* slot = g_call.variables + static_cast<std::size_t>(index) * size;
    const std::size_t count = std::min(text.size(), size - 1);
    std::copy_n(text.data(), count, slot);
    slot[count] = L'\0';
}

HWND callerWindow()
{
    return g_call.parent;
}

void trace(std::wstring_view text)
{
    OutputDebugStringW(std::wstring(text).c_str());
}

bool runningUnderWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const auto isWow64Process
        = procAddress<IsWow64ProcessFn>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
    BOOL wow64 = FALSE;
    // False when the function is missing, when the call fails or when the process is not under
    // WOW64.
    return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

void enableDebugPrivilege()
{
    unique_handle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return;
    TOKEN_PRIVILEGES privileges {};
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid))
        return;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

bool readSystemVersion(SystemVersion& version)
{
    OSVERSIONINFOEXW info {};
    // Setting the size of the extended structure makes the call fill wProductType as well.
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return false;
    version.platform = info.dwPlatformId;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.productType = info.wProductType;
    return true;
}

std::string toAnsi(std::wstring_view text, std::size_t maxBytes)
{
    const auto bytesFor = [&](std::size_t chars) {
        return chars == 0 ? 0
                          : static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, text.data(),
                              static_cast<int>(chars), nullptr, 0, nullptr, nullptr));
    };
    std::size_t chars = text.size();
    // One conversion measures the whole text; the search runs only when that is too long.
    if (bytesFor(chars) > maxBytes) {
        // The longest beginning of the text that fits.
        std::size_t low = 0, high = chars;
        while (low < high) {
            // Rounding up keeps middle above low, so each step shrinks the range and the loop
            // ends.
            const std::size_t middle = (low + high + 1) / 2;
            if (bytesFor(middle) <= maxBytes)
                low = middle;
            else
                high = middle - 1;
        }
        chars = low;
    }
    // Drops a lone high surrogate left at the cut, so a pair is never split.
    if (chars > 0 && IS_HIGH_SURROGATE(text[chars - 1]))
        --chars;
    std::string ansi(bytesFor(chars), '\0');
    if (!ansi.empty())
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(chars), ansi.data(),
            static_cast<int>(ansi.size()), nullptr, nullptr);
    return ansi;
}

void runExport(HWND parent, int stringSize, wchar_t* variables, nsis::StackEntry** stackTop,
    const wchar_t* name, void (*body)()) noexcept
{
    // Stored before the body runs, so the helpers it calls act on this call's stack and variables.
    g_call = { parent, stringSize, variables, stackTop };
    try {
        trace(name);
        body();
    } catch (...) {
        // Only allocation can throw here; the installer carries on without a result.
        try {
            trace(std::wstring(name) + L": out of memory");
        } catch (...) {
        }
    }
}

} // namespace plw
