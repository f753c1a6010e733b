/*
 * Reads and changes the machine state that a setup program leaves behind: registry values in a
 * chosen 32-bit or 64-bit view, files and folders, the hosts file and the process list. It also
 * runs the setup program, its uninstaller and 64-bit scripts as child processes with time limits.
 * Every registry helper goes through openKey or RegCreateKeyExW with viewFlag added to the access,
 * so each read or write names its view explicitly. Before runScript64 starts the script host, it
 * replaces this process's PATH with the machine's current one, which the host then inherits.
 */
#include "installed_system.h"

#include "child_process.h"
#include "wait_until.h"
#include "win_handles.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <iterator>

namespace z7::setup_test {
namespace {

REGSAM viewFlag(View view) { return view == View::x64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// On failure this returns an empty unique_hkey, which callers test as a bool.
unique_hkey openKey(HKEY root, const std::wstring& key, View view, REGSAM access)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, access | viewFlag(view), &opened) != ERROR_SUCCESS)
        return unique_hkey();
    return unique_hkey(opened);
}

std::wstring folderOf(int which)
{
    wchar_t buffer[MAX_PATH] = {};
    // 0 selects the 32-bit program folder, 1 the 64-bit one, and any other value ProgramData.
    const DWORD n = GetEnvironmentVariableW(which == 0 ? L"ProgramFiles(x86)"
                                                : which == 1 ? L"ProgramW6432"
                                                             : L"ProgramData",
        buffer, MAX_PATH);
    // A missing variable returns 0. One too long for the buffer returns its needed size, which is
    // at least MAX_PATH. Both cases give an empty string, so the paths built on it go wrong
    // visibly.
    return std::wstring(buffer, n < MAX_PATH ? n : 0);
}

// The 64-bit system folder as a 32-bit process reaches it.
std::wstring nativeSystemFolder()
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // Sysnative is the alias a 32-bit process uses to reach the native system folder without
    // redirection.
    return std::wstring(windows) + L"\\Sysnative";
}

// The search path a new session gets: the machine's and the user's, as the registry has
// them now (this process's own copy was taken before the setup program changed them).
void takeMachinePath()
{
    std::wstring path = readText(HKEY_LOCAL_MACHINE, kEnvironmentKey, L"Path", View::x64).value_or(L"");
    wchar_t expanded[8192] = {};
    // The registry value may hold variables such as %SystemRoot%. If expansion fails, the
    // unexpanded text is used.
    if (ExpandEnvironmentStringsW(path.c_str(), expanded, 8192) > 0)
        path = expanded;
    // This changes PATH for the rest of the process, so every child started later inherits it too.
    SetEnvironmentVariableW(L"PATH", path.c_str());
}

} // namespace

std::wstring toolFolder() { return folderOf(0) + L"\\Korvanet\\193Z7_PLW"; }
std::wstring serverFolder() { return folderOf(1) + L"\\Korvanet\\193Z7_PLW"; }
std::wstring companionFolder64() { return toolFolder() + L"\\x64"; }
std::wstring keyFolder() { return folderOf(2) + L"\\Korvanet\\193Z7_PLW\\vkeys"; }

bool keyExists(HKEY root, const std::wstring& key, View view)
{
    return static_cast<bool>(openKey(root, key, view, KEY_READ));
}

std::optional<std::wstring> readText(HKEY root, const std::wstring& key, const wchar_t* name, View view)
{
    const unique_hkey opened = openKey(root, key, view, KEY_QUERY_VALUE);
    DWORD type = 0, size = 0;
    // The first query only learns the type and byte size. Any value that is not REG_SZ or
    // REG_EXPAND_SZ counts as absent.
    if (!opened || RegQueryValueExW(opened.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // One extra character guarantees a terminator even when the stored data lacks one; the resize
    // then cuts at the first null.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

std::optional<DWORD> readNumber(HKEY root, const std::wstring& key, const wchar_t* name, View view)
{
    const unique_hkey opened = openKey(root, key, view, KEY_QUERY_VALUE);
    DWORD type = 0, number = 0, size = sizeof number;
    // Only a REG_DWORD that fits in four bytes is read. A larger value fails the query and counts
    // as absent, like any other type.
    if (!opened
        || RegQueryValueExW(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD)
        return std::nullopt;
    return number;
}

bool writeText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text, View view)
{
    HKEY created = nullptr;
    // The key is created if missing. The size includes the terminating null.
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | viewFlag(view), nullptr,
            &created, nullptr)
        != ERROR_SUCCESS)
        return false;
    const unique_hkey opened(created);
    return RegSetValueExW(opened.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

bool writeNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD number, View view)
{
    HKEY created = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | viewFlag(view), nullptr,
            &created, nullptr)
        != ERROR_SUCCESS)
        return false;
    const unique_hkey opened(created);
    return RegSetValueExW(opened.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
               sizeof number)
        == ERROR_SUCCESS;
}

bool fileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILETIME lastWrite(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    // If the call fails, data stays zero-initialised, so a missing file yields a zero FILETIME.
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

std::size_t occurrences(const std::wstring& text, const std::wstring& needle)
{
    auto lower = [](std::wstring s) {
        std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
        return s;
    };
    const std::wstring haystack = lower(text), wanted = lower(needle);
    std::size_t count = 0;
    // The comparison ignores case, and matches don't overlap. For example, "aaa" with "aa" counts
    // 1, and "C:\X;c:\x" with "c:\x" counts 2. An empty needle counts 0.
    for (auto at = haystack.find(wanted); !wanted.empty() && at != std::wstring::npos;
         at = haystack.find(wanted, at + wanted.size()))
        ++count;
    return count;
}

std::string hostsFile()
{
    std::ifstream file("C:\\Windows\\System32\\drivers\\etc\\hosts", std::ios::binary);
    // The hosts file is read as raw bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::wstring shippableSetup() { return test::binFolder() + L"\\..\\setup\\PLW_Setup.exe"; }
std::wstring virtualKeySetup() { return test::binFolder() + L"\\..\\setup\\PLW_Setup_VKey.exe"; }

DWORD runSilently(const std::wstring& setup)
{
    test::ChildProcess child(setup.c_str(), L"/S");
    // The limit is 120 s. No exit code within it becomes 0xFFFFFFFF.
    return child.wait(120000).value_or(0xFFFFFFFF);
}

bool uninstallSilently()
{
    {
        // The block ends this child object before the wait for the uninstaller's copy begins.
        test::ChildProcess child((toolFolder() + L"\\Uninstall_PLW.exe").c_str(), L"/S");
        if (!child.wait(60000))
            return false;
    }
    // The uninstaller runs on from a copy in the temporary folder; removing the folder it
    // was installed in is its last step.
    return test::waitUntil(
        [] {
            // This polls every 200 ms until both the uninstall entry and the tool folder are gone.
            return !keyExists(HKEY_LOCAL_MACHINE, kUninstallKey, View::x86)
                && !folderExists(toolFolder());
        },
        120000, 200);
}

void removeInstallation()
{
    // The uninstaller runs only if it is installed, and its result is ignored. SetUp checks the
    // folder afterwards.
    if (fileExists(toolFolder() + L"\\Uninstall_PLW.exe"))
        uninstallSilently();
}

ScriptRun runScript64(const std::string& script)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"z7-setup-test.js";
    {
        // The script goes to a fixed file in the temporary folder; the inner block closes the file
        // before cscript reads it.
        std::ofstream out(file.c_str(), std::ios::binary);
        out << script;
    }
    takeMachinePath();
    ScriptRun run;
    {
        test::ChildProcess host(
            (nativeSystemFolder() + L"\\cscript.exe").c_str(), L"//nologo \"" + file + L"\"", true);
        // If the host doesn't end within 60 s, exitCode keeps 0xFFFFFFFF and output stays empty.
        if (const auto code = host.wait(60000)) {
            run.exitCode = *code;
            run.output = host.output();
        }
    }
    DeleteFileW(file.c_str());
    return run;
}

bool processRuns(const wchar_t* name)
{
    // Executable names are compared without regard to case. If the snapshot fails, the answer is
    // false.
    const unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    if (!snapshot || !Process32FirstW(snapshot.get(), &entry))
        return false;
    do {
        if (_wcsicmp(entry.szExeFile, name) == 0)
            return true;
    } while (Process32NextW(snapshot.get(), &entry));
    return false;
}

bool waitUntilGone(const wchar_t* name, DWORD milliseconds)
{
    // This polls every 200 ms. The answer is false if a process of that name still runs at the
    // end.
    return test::waitUntil([name] { return !processRuns(name); }, milliseconds, 200);
}

} // namespace z7::setup_test
