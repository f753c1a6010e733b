// Firefox during installation and removal: preference lines in the profiles, the
// default-preferences file of every installation, closing a running Firefox that lacks a
// preference, the Firefox plug-in registration; and the trusted-sites zone of the system.

#include "firefox_install.h"
#include "four_part_version.h"
#include "plugin_frame.h"
#include "plugin_handles.h"
#include "process_queries.h"

#include <tlhelp32.h>
#include <urlmon.h>

#include <string>
#include <vector>

namespace plw {

namespace {

constexpr std::size_t kTextCapacity = 1024;
constexpr std::size_t kLineBytes = 260;
constexpr wchar_t kPluginsKey[] = L"SOFTWARE\\MozillaPlugins";
constexpr wchar_t kProductKey[] = L"Software\\Korvanet\\193Z7_PLW";

std::wstring popText()
{
    std::wstring text;
    popParameter(text, kTextCapacity);
    return text;
}

// The line as it is written into and searched for in prefs.js.
std::string preferenceLine(const std::wstring& line) { return "\r\n" + toAnsi(line, kLineBytes); }

// Appends `bytes` to the end of `path`, creating it when missing.
void appendToFile(const std::wstring& path, const std::string& bytes)
{
    unique_file file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    if (SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER
        && GetLastError() != NO_ERROR)
        return;
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Deletes a file, also a read-only one.
void removeFile(const std::wstring& path)
{
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// Whether the default profile's prefs.js holds `pattern`; true also when there is no
// default profile to look at, or its copy cannot be read.
bool defaultProfileHas(const std::string& pattern)
{
    const auto profiles = firefoxProfiles();
    const FirefoxProfile* chosen = nullptr;
    if (profiles.size() == 1) {
        chosen = &profiles.front();
    } else {
        for (const auto& profile : profiles) {
            if (profile.defaultValue == "1") {
                chosen = &profile;
                break;
            }
            if (!profile.defaultValue.empty())
                return true; // a section marked as not the default stops the search
        }
    }
    if (!chosen)
        return true;
    const std::wstring prefs = chosen->directory + L"\\prefs.js";
    const std::wstring copy = chosen->directory + L"\\prefs_plw_qmx.js";
    // Only a copy made now is read: one that an earlier run left behind goes first. The
    // copy takes over the attributes of prefs.js; a read-only one could not be deleted
    // after the search, nor replaced by the next run.
    removeFile(copy);
    if (CopyFileW(prefs.c_str(), copy.c_str(), FALSE))
        SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string contents;
    {
        unique_file file(CreateFileW(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return true;
        LARGE_INTEGER size {};
        if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && size.QuadPart < 0x40000000) {
            contents.resize(static_cast<std::size_t>(size.QuadPart));
            DWORD read = 0;
            if (!ReadFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &read, nullptr))
                read = 0;
            contents.resize(read);
        }
    }
    removeFile(copy);
    return contents.find(pattern) != std::string::npos;
}

bool endsWithNoCase(const std::wstring& text, const std::wstring& suffix)
{
    return text.size() >= suffix.size()
        && CompareStringOrdinal(text.c_str() + (text.size() - suffix.size()),
               static_cast<int>(suffix.size()), suffix.c_str(), static_cast<int>(suffix.size()), TRUE)
        == CSTR_EQUAL;
}

// Ends the first process whose executable name ends in "firefox.exe".
bool terminateFirefox()
{
    unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return false;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (!endsWithNoCase(entry.szExeFile, L"firefox.exe"))
            continue;
        unique_handle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
        if (!process || !TerminateProcess(process.get(), 0))
            return false;
        // Gone before the installer touches the profile.
        WaitForSingleObject(process.get(), 5000);
        return true;
    }
    return false;
}

std::wstring fileNameOf(const std::wstring& path)
{
    const auto slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

REGSAM pluginView() { return runningUnderWow64() ? KEY_WOW64_32KEY : 0; }

// A text value as this registration stores it (possibly without terminating zero).
bool readText(HKEY key, const wchar_t* name, std::wstring& value)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes)
        != ERROR_SUCCESS)
        return false;
    buffer.resize(bytes / sizeof(wchar_t));
    while (!buffer.empty() && buffer.back() == L'\0')
        buffer.pop_back();
    value = buffer;
    return true;
}

void writeText(HKEY key, const wchar_t* name, const std::wstring& value)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
        static_cast<DWORD>(value.size() * sizeof(wchar_t)));
}

// Deletes `name` below `parent` with everything under it.
void deleteTree(HKEY parent, const std::wstring& name)
{
    if (RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS)
        return;
    unique_hkey key;
    const LONG status = RegOpenKeyExW(parent, name.c_str(), 0,
        KEY_READ | KEY_ENUMERATE_SUB_KEYS | DELETE | pluginView(), key.put());
    if (status != ERROR_SUCCESS)
        return; // a missing key counts as deleted
    for (;;) {
        wchar_t child[256] = {};
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring before = child;
        deleteTree(key.get(), before);
        // Stop rather than loop when a subkey cannot be removed.
        length = 256;
        if (RegEnumKeyExW(key.get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS
            && before == child)
            break;
    }
    key.reset();
    RegDeleteKeyW(parent, name.c_str());
}

struct ComScope {
    HRESULT status = CoInitialize(nullptr);
    ~ComScope()
    {
        if (SUCCEEDED(status))
            CoUninitialize();
    }
};

} // namespace

} // namespace plw

PLW_EXPORT(FFox_PrefPath)
{
    const std::wstring directory = plw::firefoxInstallDirectory();
    plw::setResult(directory.empty() ? std::wstring() : plw::defaultPrefsDirectory(directory));
}

PLW_EXPORT(FFox_CopyPref_ToJS)
{
    const std::string line = plw::preferenceLine(plw::popText());
    for (const auto& profile : plw::firefoxProfiles())
        plw::appendToFile(profile.directory + L"\\prefs.js", line);
}

PLW_EXPORT(FindProc_firefox)
{
    const std::wstring line = plw::popText();
    const std::wstring caption = plw::popText();
    const std::wstring message = plw::popText() + L"\n\n";
    plw::popText(); // not used
    const std::string pattern = plw::preferenceLine(line);
    for (;;) {
        if (plw::findProcess(L"firefox.exe") != plw::kProcessRunning || plw::defaultProfileHas(pattern)) {
            plw::setVariable(plw::nsis::kVariable9, L"0");
            return;
        }
        if (MessageBoxW(plw::callerWindow(), message.c_str(), caption.c_str(), MB_OKCANCEL | MB_TOPMOST)
            == IDCANCEL) {
            plw::setVariable(plw::nsis::kVariable9, L"2");
            return;
        }
        if (plw::terminateFirefox()) {
            plw::setVariable(plw::nsis::kVariable9, L"1");
            return;
        }
    }
}

PLW_EXPORT(FFox_CopyJSToPref)
{
    const std::wstring path = plw::popText();
    const std::wstring name = plw::fileNameOf(path);
    {
        plw::unique_hkey settings;
        std::wstring target;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, plw::kProductKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                settings.put())
                == ERROR_SUCCESS
            && plw::readText(settings.get(), L"FFPrefPath", target)) {
            CopyFileW(path.c_str(), (target + L"\\" + name).c_str(), FALSE);
            RegDeleteValueW(settings.get(), L"FFPrefPath");
        }
    }
    for (const auto& directory : plw::allInstallDirectories()) {
        const std::wstring target = plw::defaultPrefsDirectory(directory) + L"\\" + name;
        plw::setResult(CopyFileW(path.c_str(), target.c_str(), FALSE) ? L"1" : L"0");
    }
}

PLW_EXPORT(FFox_DelJSFilePref)
{
    const std::wstring name = plw::popText();
    for (const auto& directory : plw::allInstallDirectories()) {
        const std::wstring target = plw::defaultPrefsDirectory(directory) + L"\\" + name;
        plw::setResult(DeleteFileW(target.c_str()) ? L"1" : L"0");
    }
}

PLW_EXPORT(FFox_RegPlugin)
{
    const std::wstring keyName = plw::popText();
    const std::wstring description = plw::popText();
    const std::wstring path = plw::popText();
    const std::wstring productName = plw::popText();
    const std::wstring version = plw::popText();
    const std::wstring mimeType = plw::popText();
    if (keyName.empty())
        return; // would write into the plug-in registry itself

    plw::unique_hkey plugins;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, plw::kPluginsKey, 0, nullptr, 0,
            KEY_ALL_ACCESS | plw::pluginView(), nullptr, plugins.put(), nullptr)
        != ERROR_SUCCESS)
        return;
    plw::unique_hkey plugin;
    if (RegCreateKeyExW(plugins.get(), keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | plw::pluginView(),
            nullptr, plugin.put(), nullptr)
        != ERROR_SUCCESS)
        return;

    std::wstring registeredVersion;
    std::wstring registeredPath;
    if (plw::readText(plugin.get(), L"Version", registeredVersion)
        && plw::readText(plugin.get(), L"Path", registeredPath)
        && GetFileAttributesW(registeredPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const auto order = plw::compareVersions(plw::parseFourPartVersion(plw::toAnsi(registeredVersion, 260)),
            plw::parseFourPartVersion(plw::toAnsi(version, 260)));
        if (order != plw::VersionOrder::Higher)
            return;
    }

    plw::writeText(plugin.get(), L"Description", description);
    plw::writeText(plugin.get(), L"Path", path);
    plw::writeText(plugin.get(), L"ProductName", productName);
    plw::writeText(plugin.get(), L"Vendor", L"Korvanet Corporation");
    plw::writeText(plugin.get(), L"Version", version);

    plw::unique_hkey mimeTypes;
    if (RegCreateKeyExW(plugin.get(), L"MimeTypes", 0, nullptr, 0, KEY_ALL_ACCESS | plw::pluginView(),
            nullptr, mimeTypes.put(), nullptr)
        != ERROR_SUCCESS)
        return;
    plw::unique_hkey mime;
    if (RegCreateKeyExW(mimeTypes.get(), mimeType.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | plw::pluginView(),
            nullptr, mime.put(), nullptr)
        != ERROR_SUCCESS)
        return;
    plw::writeText(mime.get(), L"Description", description);
}

PLW_EXPORT(FFox_UnRegPlugin)
{
    const std::wstring keyName = plw::popText();
    plw::unique_hkey plugins;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, plw::kPluginsKey, 0, KEY_ALL_ACCESS | plw::pluginView(), plugins.put())
        != ERROR_SUCCESS)
        return;
    if (!keyName.empty())
        plw::deleteTree(plugins.get(), keyName);
}

PLW_EXPORT(MicroAddTrustSite)
{
    const std::wstring site = plw::popText();
    const plw::ComScope com;
    plw::unique_com<IInternetSecurityManager> manager;
    if (FAILED(CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
            IID_IInternetSecurityManager, reinterpret_cast<void**>(manager.put())))
        || !manager)
        return;
    const HRESULT status = manager.get()->SetZoneMapping(URLZONE_TRUSTED, site.c_str(), SZM_CREATE);
    manager.reset();
    if (FAILED(status))
        plw::trace(L"MicroAddTrustSite: the zone mapping was not made");
}
