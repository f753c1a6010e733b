// Test support: a Firefox as the installer finds it, made in the Wine prefix for one test:
// the registry keys of one Firefox and one Aurora installation (32-bit view) with their
// "defaults\pref" folders, and a profiles.ini in the user's application-data folder whose
// profiles the test lists. Everything is removed (and a profiles.ini that was there put
// back) when the fixture ends.
#pragma once

#include "child_process.h"
#include "product_settings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plw::test {

// One "Profile<n>" section.
struct ProfileEntry {
    std::optional<std::string> path; // "Path"; nullopt leaves it out
    std::optional<std::string> isDefault; // "Default"
    bool absolute = false; // `path` is a folder below the fixture's own folder
};

class FirefoxInstallation {
public:
    // With `installed` false only the profiles exist.
    explicit FirefoxInstallation(bool installed = true);
    ~FirefoxInstallation();
    FirefoxInstallation(const FirefoxInstallation&) = delete;
    FirefoxInstallation& operator=(const FirefoxInstallation&) = delete;

    const std::wstring& firefoxFolder() const { return firefox_; }
    const std::wstring& auroraFolder() const { return aurora_; }
    std::wstring firefoxPrefs() const { return firefox_ + L"\\defaults\\pref"; }
    std::wstring auroraPrefs() const { return aurora_ + L"\\defaults\\pref"; }
    // The registry keys (below HKEY_LOCAL_MACHINE) that hold "CurrentVersion" and the two
    // "Install Directory" values.
    static std::wstring firefoxKey();
    static std::wstring firefoxMainKey();
    static std::wstring auroraMainKey();

    // Writes profiles.ini with these sections (Profile0, Profile1, ... in order) and
    // creates the folders of those with a path; returns those folders (empty for none).
    std::vector<std::wstring> writeProfiles(const std::vector<ProfileEntry>& profiles);
    // Writes profiles.ini as given.
    void writeProfilesIni(const std::string& text);
    // Writes profiles.ini as given, in UTF-16 with its byte-order mark.
    void writeProfilesIni(const std::wstring& text);
    // The Mozilla\Firefox folder of the application-data folder.
    const std::wstring& mozillaFolder() const { return mozilla_; }
    const std::wstring& root() const { return root_.path(); }

private:
    z7::test::TempFolder root_ { L"plw-firefox" };
    std::wstring firefox_;
    std::wstring aurora_;
    std::wstring mozilla_;
    std::optional<std::string> savedIni_;
    bool createdMozilla_ = false;
};

// A test program named firefox.exe (the holder, copied; 32-bit or 64-bit), running until
// the object ends.
class RunningFirefox {
public:
    explicit RunningFirefox(bool x64);
    bool ready() const { return ready_; }
    bool ended() { return child_->wait(5000).has_value(); }

private:
    std::unique_ptr<z7::test::ChildProcess> child_;
    bool ready_ = false;
};

// Characters that the ANSI code pages the tests run under cannot hold (Devanagari).
inline constexpr wchar_t kForeignText[] = L"\u0915\u0916";
// What the ANSI code page makes of kForeignText; nullopt when it holds the characters.
std::optional<std::string> foreignTextInAnsi();

// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::wstring& path);
bool writeWholeFile(const std::wstring& path, const std::string& content);

} // namespace plw::test
