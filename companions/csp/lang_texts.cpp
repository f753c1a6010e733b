/*
 * Picks the user's language from a registry value, falls back to 1033 when that value is unusable
 * or the language has no file, and resolves the matching .ini file in the module folder; text()
 * reads one key from the CSP section on each call, without caching.
 */
#include "lang_texts.h"

#include "module_folder.h"
#include "vkey_store.h"
#include "win_handles.h"

namespace z7::csp {
namespace {

constexpr DWORD kEnglish = 1033;

DWORD userLanguage()
{
    unique_hkey key;
    if (RegOpenKeyExW(
            HKEY_CURRENT_USER, L"Software\\Korvanet\\193Z7_PLW", 0, KEY_QUERY_VALUE, key.put())
        != ERROR_SUCCESS)
        return kEnglish;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // Only a nonzero four-byte REG_DWORD is taken; any other type or size falls back to English
    // rather than using a partial value.
    if (RegQueryValueExW(
            key.get(), L"LangId", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof value || value == 0)
        return kEnglish;
    return value;
}

std::wstring languageFile(DWORD language)
{
    return vkey::moduleFolder() + L"\\langs\\" + std::to_wstring(language) + L".ini";
}

} // namespace

LanguageTexts::LanguageTexts()
    : language_(userLanguage())
{
    file_ = languageFile(language_);
    // When the chosen language's file is absent, language() reports 1033, so callers that use it
    // match the texts actually loaded.
    if (GetFileAttributesW(file_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        language_ = kEnglish;
        file_ = languageFile(language_);
    }
}

std::wstring LanguageTexts::text(const wchar_t* key) const
{
    wchar_t buffer[512] = {};
    const DWORD n
        = GetPrivateProfileStringW(L"CSP", key, L"", buffer, ARRAYSIZE(buffer), file_.c_str());
    // n counts the characters copied without the terminator, so a missing key yields an empty
    // string through the empty default.
    return std::wstring(buffer, n);
}

} // namespace z7::csp
