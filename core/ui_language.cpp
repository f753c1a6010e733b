/*
 * Works out where the language files live and which language is in force: first the user's
 * registry choice, then the installation's, then English, with the result written back for the
 * user. ToolLanguage::settle builds its table from the list file and reads a language's name only
 * when its key is present. text and applyDialog point the PIN pad text binding at the language in
 * force before each lookup. webControlText reads a single key straight from the per-language file.
 */
#include "ui_language.h"

#include "registry.h"

#include <cwchar>
#include <optional>
#include <vector>

namespace z7 {
namespace {

constexpr std::size_t kInstallPathBytes = 256;
constexpr DWORD kLanguageNameChars = 100;

std::wstring programFolder()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A return of MAX_PATH means the path was cut short. That path is dropped, as is a failed call
    // (0), so the folder comes out empty rather than truncated.
    std::wstring text(path, n < MAX_PATH ? n : 0);
    const auto slash = text.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

// The names of the keys in `section` of the INI file `file`, as the system lists them;
// nullopt when the list does not fit in 1 MiB.
std::optional<std::vector<std::wstring>> keysOfSection(
    const wchar_t* section, const std::wstring& file)
{
    std::vector<wchar_t> buffer(4096);
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileStringW(
            section, nullptr, L"", buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
        // When a key list is truncated, GetPrivateProfileString returns the buffer size minus 2.
        // Any result below that means the whole list fit.
        if (length + 2 < buffer.size())
            break;
        // The buffer doubles from 4096 wide characters (4096, 8192, …) and gives up once it holds
        // 1<<20 of them.
        if (buffer.size() >= (1u << 20))
            return std::nullopt; // cut short: the caller reads every key
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::wstring> keys;
    // The list holds NUL-separated names ended by an empty one. The bound on length also stops the
    // loop if that final empty name is absent.
    for (const wchar_t* name = buffer.data(); name < buffer.data() + length && *name;
         name += wcslen(name) + 1)
        keys.emplace_back(name);
    return keys;
}

bool listed(const std::vector<std::wstring>& keys, const std::wstring& key)
{
    for (const std::wstring& k : keys)
        if (CompareStringOrdinal(k.c_str(), -1, key.c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    return false;
}

} // namespace

std::wstring installPath()
{
    unique_hkey key = openOrCreateKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_QUERY_VALUE);
    // A missing or unreadable value gives an empty folder, so the paths built from it then begin
    // with "\langs\".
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
    // A stored 0 counts as no choice, so the lookup falls through to the machine value.
    if (auto chosen = readDword(user.get(), L"LangId"); chosen && *chosen != 0)
        return *chosen;
    unique_hkey machine = openOrCreateKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_QUERY_VALUE);
    std::uint32_t language = readDword(machine.get(), L"LangId").value_or(0);
    if (language == 0)
        language = kLanguageEnglish;
    // Written even when it came from the machine value or the English default, so later runs find
    // it under the user key.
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
    // Each of the 40 names is read only when the section has a key of that name: every
    // read of an INI file opens it again, and a list names a few languages.
    const auto names = keysOfSection(L"LangName", list);
    table_.rebuild(
        [&](std::size_t i) {
            const std::wstring key = languageListKey(L"LangName", i);
            // When the key list could not be read (nullopt), every name is read from the file.
            // Otherwise an index whose key is absent gets an empty name without opening the file.
            if (names && !listed(*names, key))
                return std::wstring();
            wchar_t name[kLanguageNameChars] = {};
            GetPrivateProfileStringW(
                L"LangName", key.c_str(), L"", name, kLanguageNameChars, list.c_str());
            return std::wstring(name);
        },
        [&](std::size_t i) {
            const UINT id = GetPrivateProfileIntW(
                L"LangID", languageListKey(L"LangID", i).c_str(), 0, list.c_str());
            // GetPrivateProfileInt returns a UINT. A value that is negative as an int, for example
            // from "-5", becomes 0, the same as a missing key.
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
    // Set before every lookup, so the binding follows the table even after change() has moved the
    // language in force.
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
    // With a size of 0 there is no room even for the NUL, and buffer.back() below would be
    // undefined.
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
