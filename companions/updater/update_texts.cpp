#include "update_texts.h"

#include "win_handles.h"

namespace z7::updater {
namespace {

constexpr wchar_t kProductKey[] = L"Software\\Korvanet\\193Z7_PLW";
constexpr DWORD kDefaultLanguage = 1033;

DWORD userLanguage()
{
    unique_hkey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_QUERY_VALUE, key.put())
        != ERROR_SUCCESS)
        return kDefaultLanguage;
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(
            key.get(), L"LangId", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD || value == 0)
        return kDefaultLanguage;
    return value;
}

std::wstring programFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n < MAX_PATH ? n : 0);
    const auto slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : folder.substr(0, slash);
}

// The language file of `language`, or the default one (and `language` becomes the
// default) when that language has none.
std::wstring languageFile(DWORD& language)
{
    const std::wstring langs = programFolder() + L"\\langs\\";
    std::wstring file = langs + std::to_wstring(language) + L".ini";
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        language = kDefaultLanguage;
        file = langs + std::to_wstring(kDefaultLanguage) + L".ini";
    }
    return file;
}

std::wstring text(const std::wstring& file, const wchar_t* name)
{
    wchar_t buffer[512] = {};
    GetPrivateProfileStringW(L"UPDATE", name, L"", buffer, ARRAYSIZE(buffer), file.c_str());
    return buffer;
}

} // namespace

UpdateTexts loadUpdateTexts()
{
    DWORD language = userLanguage();
    const std::wstring file = languageFile(language);
    return { text(file, L"TITLE"), text(file, L"MESSAGE"), text(file, L"OK"), language };
}

} // namespace z7::updater
