/*
 * Saves the product's "LangId" values (per user and per machine) and the machine's "InstallPath"
 * when a SavedProductSettings is built, and puts each back, or deletes it if it was absent, when
 * the object is destroyed. The setters write through the same keys in between. TempFolder makes a
 * folder under the temporary folder for one object's lifetime, and removeTree takes it down.
 */
#include "product_settings.h"

#include "registry.h"

#include <gtest/gtest.h>

#include <shellapi.h>

namespace z7::test {
namespace {

constexpr std::size_t kLongestPath = 4096;

// Serves both for setting and for restoring: an empty optional deletes the value rather than
// writing zero, so a value that was absent at the start is absent again afterwards.
void restoreNumber(HKEY key, const wchar_t* name, const std::optional<std::uint32_t>& value)
{
    if (value)
        writeDword(key, name, *value);
    else
        RegDeleteValueW(key, name);
}

} // namespace

SavedProductSettings::SavedProductSettings()
    : user_(openOrCreateKey(HKEY_CURRENT_USER, kProductKey, KEY_ALL_ACCESS))
    , machine_(openOrCreateKey(HKEY_LOCAL_MACHINE, kProductKey, KEY_ALL_ACCESS))
{
    savedUserLanguage_ = readDword(user_.get(), L"LangId");
    savedMachineLanguage_ = readDword(machine_.get(), L"LangId");
    savedInstallPath_ = readString(machine_.get(), L"InstallPath", kLongestPath);
}

SavedProductSettings::~SavedProductSettings()
{
    // Restoring runs in the destructor, so values a test changed return even when the test failed
    // midway. The results of these writes and deletions are not checked.
    restoreNumber(user_.get(), L"LangId", savedUserLanguage_);
    restoreNumber(machine_.get(), L"LangId", savedMachineLanguage_);
    if (savedInstallPath_)
        writeString(machine_.get(), L"InstallPath", *savedInstallPath_);
    else
        RegDeleteValueW(machine_.get(), L"InstallPath");
}

void SavedProductSettings::setInstallPath(const std::wstring& folder)
{
    EXPECT_TRUE(writeString(machine_.get(), L"InstallPath", folder));
}

void SavedProductSettings::setUserLanguage(std::optional<std::uint32_t> language)
{
    restoreNumber(user_.get(), L"LangId", language);
}

std::optional<std::uint32_t> SavedProductSettings::userLanguage() const
{
    return readDword(user_.get(), L"LangId");
}

void SavedProductSettings::setMachineLanguage(std::optional<std::uint32_t> language)
{
    restoreNumber(machine_.get(), L"LangId", language);
}

void removeTree(const std::wstring& folder)
{
    std::wstring from = folder + L'\0'; // the list of names ends with an empty one
    SHFILEOPSTRUCTW operation {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

TempFolder::TempFolder(const wchar_t* prefix)
{
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process identifier and a counter that rises for each folder keep names apart between
    // processes and within one. For example, prefix "z7vkeys-" in process 1234 gives
    // "<temp>z7vkeys-1234-1" for the first folder and "...-2" for the next. GetTempPathW's result
    // already ends with a backslash.
    path_ = std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(++counter);
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { removeTree(path_); }

} // namespace z7::test
