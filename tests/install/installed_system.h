// Test support: the machine as the suite's setup program leaves it, read back with the
// system's own means (files, both registry views, processes), and the setup program and
// its uninstaller run to their end.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace z7::setup_test {

// Where the setup program puts things.
std::wstring toolFolder(); // C:\Program Files (x86)\Korvanet\193Z7_PLW
std::wstring serverFolder(); // C:\Program Files\Korvanet\193Z7_PLW
std::wstring companionFolder64(); // <tool folder>\x64
std::wstring keyFolder(); // C:\ProgramData\Korvanet\193Z7_PLW\vkeys

inline constexpr const wchar_t* kProductKey = L"Software\\Korvanet\\193Z7_PLW";
inline constexpr const wchar_t* kUninstallKey
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvanet 193Z7_PLW";
inline constexpr const wchar_t* kVirtualKeyKey = L"Software\\Korvanet\\193Z7_PLW\\VirtualKey";
inline constexpr const wchar_t* kEnvironmentKey
    = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
inline constexpr const wchar_t* kWebControlClsid = L"{C8833068-4655-44A2-A617-0D2208880C3C}";
inline constexpr const wchar_t* kManageClsid = L"{DE97B7B9-38CE-465B-8F42-C86DAEDD5368}";

enum class View { x86, x64 };

bool keyExists(HKEY root, const std::wstring& key, View view);
std::optional<std::wstring> readText(HKEY root, const std::wstring& key, const wchar_t* name, View view);
std::optional<DWORD> readNumber(HKEY root, const std::wstring& key, const wchar_t* name, View view);
bool writeText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text, View view);
bool writeNumber(HKEY root, const std::wstring& key, const wchar_t* name, DWORD number, View view);

// Files, seen as a 64-bit process would (the system folder not redirected).
bool fileExists(const std::wstring& path);
bool folderExists(const std::wstring& path);
FILETIME lastWrite(const std::wstring& path);

// How often `needle` occurs in `text`, without regard to case.
std::size_t occurrences(const std::wstring& text, const std::wstring& needle);
std::string hostsFile();

// The setup programs of this build.
std::wstring shippableSetup(); // PLW_Setup.exe
std::wstring virtualKeySetup(); // PLW_Setup_VKey.exe

// Runs a setup program silently; its exit code (0xFFFFFFFF when it did not end in 2 min).
DWORD runSilently(const std::wstring& setup);
// Runs the installed uninstaller silently and waits until its copy in the temporary
// folder has finished (the uninstall entry is gone); false if it did not within 2 min.
bool uninstallSilently();
// Removes whatever an earlier test installed.
void removeInstallation();

// Runs a JScript text in the 64-bit script host (nothing added to its search path); what
// it printed, and its exit code.
struct ScriptRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;
};
ScriptRun runScript64(const std::string& script);

// True while a process of that executable name runs.
bool processRuns(const wchar_t* name);
bool waitUntilGone(const wchar_t* name, DWORD milliseconds);

} // namespace z7::setup_test
