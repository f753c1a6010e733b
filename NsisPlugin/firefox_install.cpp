// Firefox installations from the registry and the user's profiles from profiles.ini.

#include "firefox_install.h"

#include "plugin_handles.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace plw {

namespace {

constexpr DWORD kValueBytes = 260;
constexpr DWORD kSubkeyChars = 255;
constexpr DWORD kIniChars = 260;

// A text value of at most 259 bytes; nothing when missing, not text or longer.
bool readAnsiValue(HKEY root, const std::string& subkey, const char* name, std::string& value)
{
    unique_hkey key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return false;
    char buffer[kValueBytes + 1] = {};
    DWORD type = 0;
    DWORD size = kValueBytes;
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size)
            != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    buffer[size < kValueBytes ? size : kValueBytes] = '\0';
    value = buffer;
    return true;
}

void collectInstallations(const char* productKey, std::vector<std::wstring>& into)
{
    unique_hkey product;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, productKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
            product.put())
        != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[kSubkeyChars + 1] = {};
        DWORD length = kSubkeyChars + 1;
        const LONG status
            = RegEnumKeyExA(product.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA)
            continue; // a name longer than the buffer cannot be opened by it
        if (status != ERROR_SUCCESS)
            break;
        std::string directory;
        if (readAnsiValue(HKEY_LOCAL_MACHINE, std::string(productKey) + "\\" + name + "\\Main",
                "Install Directory", directory))
            into.push_back(fromAnsi(directory));
    }
}

std::string iniText(const std::string& file, const std::string& section, const char* key)
{
    char buffer[kIniChars] = {};
    GetPrivateProfileStringA(section.c_str(), key, "", buffer, kIniChars, file.c_str());
    return buffer;
}

bool isRelative(const std::string& path)
{
    return !(path.size() >= 2 && (path[1] == ':' || (path[0] == '\\' && path[1] == '\\')));
}

std::string appDataAnsi()
{
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder)))
        return {};
    return folder;
}

} // namespace

std::wstring fromAnsi(const std::string& ansi)
{
    if (ansi.empty())
        return {};
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), chars);
    return wide;
}

std::wstring firefoxInstallDirectory()
{
    const std::string product = "SOFTWARE\\Mozilla\\Mozilla Firefox";
    std::string version;
    std::string directory;
    if (!readAnsiValue(HKEY_LOCAL_MACHINE, product, "CurrentVersion", version)
        || !readAnsiValue(HKEY_LOCAL_MACHINE, product + "\\" + version + "\\Main", "Install Directory",
            directory))
        return {};
    return fromAnsi(directory);
}

std::vector<std::wstring> allInstallDirectories()
{
    std::vector<std::wstring> directories;
    collectInstallations("SOFTWARE\\Mozilla\\Mozilla Firefox", directories);
    collectInstallations("SOFTWARE\\Mozilla\\Aurora", directories);
    return directories;
}

std::wstring defaultPrefsDirectory(const std::wstring& installDirectory)
{
    return installDirectory + L"\\defaults\\pref";
}

std::wstring applicationDataFolder() { return fromAnsi(appDataAnsi()); }

std::vector<FirefoxProfile> firefoxProfiles()
{
    std::vector<FirefoxProfile> profiles;
    const std::string appData = appDataAnsi();
    if (appData.empty())
        return profiles;
    const std::string ini = appData + "\\Mozilla\\Firefox\\profiles.ini";
    for (int index = 0;; ++index) {
        const std::string section = "Profile" + std::to_string(index);
        const std::string path = iniText(ini, section, "Path");
        if (path.empty())
            break;
        FirefoxProfile profile;
        profile.directory
            = fromAnsi(isRelative(path) ? appData + "\\Mozilla\\Firefox\\" + path : path);
        profile.defaultValue = iniText(ini, section, "Default");
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

std::wstring firstProfileDirectory()
{
    const std::string appData = appDataAnsi();
    if (appData.empty())
        return {};
    const std::string path = iniText(appData + "\\Mozilla\\Firefox\\profiles.ini", "Profile0", "Path");
    if (path.empty())
        return {};
    return fromAnsi(appData + "\\Mozilla\\Firefox\\" + path);
}

} // namespace plw
