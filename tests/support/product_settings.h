// Test support: the product's registry values that the suite reads and writes (the
// languages and the installation folder), saved when a test starts and put back when it
// ends; and private temporary folders.
#pragma once

#include "win_handles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace z7::test {

class SavedProductSettings {
public:
    SavedProductSettings();
    ~SavedProductSettings();
    SavedProductSettings(const SavedProductSettings&) = delete;
    SavedProductSettings& operator=(const SavedProductSettings&) = delete;

    void setInstallPath(const std::wstring& folder);
    // HKEY_CURRENT_USER "LangId"; nullopt removes it.
    void setUserLanguage(std::optional<std::uint32_t> language);
    std::optional<std::uint32_t> userLanguage() const;
    // HKEY_LOCAL_MACHINE "LangId"; nullopt removes it.
    void setMachineLanguage(std::optional<std::uint32_t> language);

private:
    unique_hkey user_;
    unique_hkey machine_;
    std::optional<std::uint32_t> savedUserLanguage_;
    std::optional<std::uint32_t> savedMachineLanguage_;
    std::optional<std::wstring> savedInstallPath_;
};

// Removes `folder` with all it holds (quietly; what cannot be removed stays).
void removeTree(const std::wstring& folder);

// A fresh, empty folder under the temporary folder, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const wchar_t* prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

} // namespace z7::test
