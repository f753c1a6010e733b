// Where Firefox lives on this machine: its installations (from the registry) and the
// user's profiles (from profiles.ini), as the Firefox exports find them.
#pragma once

#include <string>
#include <vector>

namespace plw {

// "Install Directory" of the current Firefox (HKLM "SOFTWARE\Mozilla\Mozilla Firefox",
// "CurrentVersion", then "<version>\Main"); empty when any step fails.
std::wstring firefoxInstallDirectory();

// "Install Directory" of every Firefox installation, then of every Aurora installation.
std::vector<std::wstring> allInstallDirectories();

// The default-preferences folder of an installation.
std::wstring defaultPrefsDirectory(const std::wstring& installDirectory);

// The user's application-data folder; empty when unknown.
std::wstring applicationDataFolder();

// One "Profile<n>" section of profiles.ini.
struct FirefoxProfile {
    std::wstring directory; // the profile folder
    std::string defaultValue; // its "Default", empty when missing
};

// The sections "Profile0", "Profile1", ... in order, up to the first without "Path".
std::vector<FirefoxProfile> firefoxProfiles();

// The folder of section "Profile0", its "Path" always taken as relative; empty if none.
std::wstring firstProfileDirectory();

// ANSI text (as the registry and profiles.ini give it) in UTF-16.
std::wstring fromAnsi(const std::string& ansi);

} // namespace plw
