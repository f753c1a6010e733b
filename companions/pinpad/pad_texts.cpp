#include "pad_texts.h"

#include "vkey_store.h"

#include "pad_language.h"
#include "pinpad_results.h"

#include <vector>

namespace z7::pinpad {
namespace {

// Returned by the INI reader in place of a missing key; no language file holds it.
constexpr wchar_t kMissing[] = L"\x1F<z7 no such key>\x1F";
constexpr DWORD kLargestText = 1 << 16;

std::wstring fileOfLanguage(std::uint32_t lcid)
{
    return vkey::moduleFolder() + L"\\langs\\" + std::to_wstring(lcid) + L".ini";
}

bool fileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool hasSection(const std::wstring& file, const wchar_t* section)
{
    std::vector<wchar_t> names(4096);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileSectionNamesW(
            names.data(), static_cast<DWORD>(names.size()), file.c_str());
        if (n + 2 < names.size() || names.size() >= kLargestText)
            break;
        names.resize(names.size() * 2);
    }
    for (const wchar_t* name = names.data(); name < names.data() + n && *name;
         name += wcslen(name) + 1)
        if (CompareStringOrdinal(name, -1, section, -1, TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

} // namespace

std::wstring languageFile()
{
    const std::wstring file = fileOfLanguage(currentLanguage());
    return fileExists(file) ? file : fileOfLanguage(kEnglish);
}

std::optional<std::wstring> readText(
    const std::wstring& file, const wchar_t* section, const wchar_t* key)
{
    std::vector<wchar_t> text(256);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileStringW(
            section, key, kMissing, text.data(), static_cast<DWORD>(text.size()), file.c_str());
        if (n + 1 < text.size() || text.size() >= kLargestText)
            break;
        text.resize(text.size() * 2);
    }
    std::wstring value(text.data(), n);
    if (value == kMissing)
        return std::nullopt;
    return value;
}

std::wstring padText(const wchar_t* key)
{
    return readText(languageFile(), L"PINPAD", key).value_or(std::wstring());
}

TokenResult getText(const wchar_t* section, const wchar_t* key, wchar_t* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return kBadParameter;
    buffer[0] = L'\0';
    if (!section || !key)
        return kBadParameter;
    const auto text = readText(languageFile(), section, key);
    if (!text)
        return kNotFound;
    std::size_t n = std::min<std::size_t>(text->size(), size - 1);
    // Do not keep half of a surrogate pair.
    if (n > 0 && n < text->size() && IS_HIGH_SURROGATE((*text)[n - 1]))
        --n;
    text->copy(buffer, n);
    buffer[n] = L'\0';
    return kOk;
}

TokenResult translateDialog(const wchar_t* section, HWND window)
{
    if (!section || !window || !IsWindow(window))
        return kBadParameter;
    const std::wstring file = languageFile();
    if (!hasSection(file, section))
        return kNotFound;
    if (const auto caption = readText(file, section, L"CAPTION"))
        SetWindowTextW(window, caption->c_str());
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if (const auto text = readText(file, section, std::to_wstring(id).c_str()))
            SetWindowTextW(child, text->c_str());
    }
    return kOk;
}

} // namespace z7::pinpad
