// Finding running programs by their file name, for the installer before it replaces files.
#pragma once

#include <string_view>

namespace plw {

// Status codes of the process search.
enum ProcessSearchStatus : int {
    kProcessNotRunning = 0,
    kProcessRunning = 1,
    kProcessEnumerationFailed = 605,
    kNoSystemVersion = 606,
    kUnknownPlatform = 607,
    kBadProcessName = 632,
};

// Whether a process whose executable has the file name `fileName` (1 to 260 characters,
// compared in upper case) runs. Every process is examined; a process whose modules cannot
// be walked (a 64-bit process seen from this 32-bit one) is named by its image.
int findProcess(std::wstring_view fileName);

} // namespace plw
