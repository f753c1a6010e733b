#include "ui_language.h"

#include "registry.h"

#include <vector>

namespace z7 {
namespace {

constexpr std::size_t kInstallPathBytes = 256;
constexpr DWORD kLanguageNameChars = 100;

std::wstring programFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, n < MAX_PATH ? n : 0);
    const auto slash = text.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

} // namespace

std::wstring installPath()
{
    unique_hkey key = openOrCreateKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_QUERY_VALUE);
    return readString(key.get(), L"InstallPath", kInstallPathBytes).value_or(std::wstring());
}

std::wstring languageListPath(const std::wstring& installFolder)
{
    return installFolder + L"\\langs\\QMXLang_PLW.ini";
}

std::wstring languageTextPath(const std::wstring& installFolder, std::uint32_t languageId)
{
    return installFolder + L"\\langs\\" + std::to_wstring(languageId) + L".ini";
}

std::uint32_t settleLanguageId()
{
    unique_hkey user
        = openOrCreateKey(HKEY_CURRENT_USER, kProductKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (auto chosen = readDword(user.get(), L"LangId"); chosen && *chosen != 0)
        return *chosen;
    unique_hkey machine = openOrCreateKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_QUERY_VALUE);
    std::uint32_t language = readDword(machine.get(), L"LangId").value_or(0);
    if (language == 0)
        language = kLanguageEnglish;
    writeDword(user.get(), L"LangId", language);
    return language;
}

void recordLanguageId(std::uint32_t languageId)
{
    unique_hkey user = openOrCreateKey(HKEY_CURRENT_USER, kProductKey, KEY_SET_VALUE);
    writeDword(user.get(), L"LangId", languageId);
}

std::uint32_t ToolLanguage::settle()
{
    const std::uint32_t wanted = settleLanguageId();
    const std::wstring list = languageListPath(installPath());
    table_.rebuild(
        [&](std::size_t i) {
            wchar_t name[kLanguageNameChars] = {};
            GetPrivateProfileStringW(L"LangName", languageListKey(L"LangName", i).c_str(), L"",
                name, kLanguageNameChars, list.c_str());
            return std::wstring(name);
        },
        [&](std::size_t i) {
            const UINT id = GetPrivateProfileIntW(
                L"LangID", languageListKey(L"LangID", i).c_str(), 0, list.c_str());
            return static_cast<std::uint32_t>(static_cast<int>(id) < 0 ? 0 : id);
        },
        wanted);
    // A list that cannot be read offers no language: the user's choice stays as it was
    // rather than being overwritten with 0.
    if (table_.inForce() != 0)
        recordLanguageId(table_.inForce());
    return table_.inForce();
}

bool ToolLanguage::change(std::size_t position)
{
    if (!table_.choose(position))
        return false;
    recordLanguageId(table_.inForce());
    return true;
}

std::wstring ToolLanguage::text(const wchar_t* key)
{
    texts_.setLanguage(table_.inForce(), kPadLanguageId);
    return texts_.text(kToolTextSection, key);
}

void ToolLanguage::applyDialog(const wchar_t* section, HWND window)
{
    texts_.setLanguage(table_.inForce(), kPadLanguageId);
    texts_.applyDialog(section, window);
}

std::wstring ToolLanguage::manualPath() const
{
    return programFolder() + manualFileName(table_.inForce());
}

std::wstring webControlText(
    std::uint32_t languageId, const wchar_t* section, const wchar_t* key, std::size_t size)
{
    if (size == 0)
        return {};
    const std::wstring path = languageTextPath(installPath(), languageId);
    std::vector<wchar_t> buffer(size, L'\0');
    GetPrivateProfileStringW(
        section, key, L"", buffer.data(), static_cast<DWORD>(size), path.c_str());
    buffer.back() = L'\0';
    return buffer.data();
}

} // namespace z7
