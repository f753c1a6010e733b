// The installer's name for the system version, from the extended version information.
#pragma once

#include <cstdint>

namespace plw {

struct SystemVersion {
    std::uint32_t platform = 0; // 2 for the NT family, 1 for Windows 9x
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint8_t productType = 0; // 1 workstation, 2 domain controller, 3 server
};

inline constexpr std::uint32_t kPlatformWin9x = 1;
inline constexpr std::uint32_t kPlatformNt = 2;

// "98", "2K", "XP", "2003", "Vista", "Win7" or "unknown".
const wchar_t* systemVersionName(const SystemVersion& version);

// NT 4 or older: no access lists for created objects.
bool isNt4OrOlder(const SystemVersion& version);

} // namespace plw
