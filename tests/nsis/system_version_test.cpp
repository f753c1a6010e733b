// The installer's names of system versions.

#include "system_version.h"

#include <gtest/gtest.h>

#include <string>

namespace plw {
namespace {

TEST(SystemVersionName, FollowsTheInstallersTable)
{
    // The fourth field separates 5.2: 3 gives "2003" and 1 gives "unknown". On the NT platform,
    // 3.51 and 4.0 give "98", every 6.x gives "Vista", 10.0 gives "unknown", and 7.1 gives "Win7".
    // The Win9x platform and other platforms give "unknown".
    const struct {
        SystemVersion version;
        const wchar_t* name;
    } cases[] = {
        { { kPlatformNt, 4, 0, 1 }, L"98" },
        { { kPlatformNt, 3, 51, 1 }, L"98" },
        { { kPlatformNt, 5, 0, 1 }, L"2K" },
        { { kPlatformNt, 5, 1, 1 }, L"XP" },
        { { kPlatformNt, 5, 2, 3 }, L"2003" },
        { { kPlatformNt, 5, 2, 1 }, L"unknown" }, // XP x64
        { { kPlatformNt, 6, 0, 1 }, L"Vista" },
        { { kPlatformNt, 6, 1, 1 }, L"Vista" }, // Windows 7
        { { kPlatformNt, 6, 3, 1 }, L"Vista" },
        { { kPlatformNt, 10, 0, 1 }, L"unknown" },
        { { kPlatformNt, 7, 1, 1 }, L"Win7" },
        { { kPlatformWin9x, 4, 10, 0 }, L"unknown" },
        { { 3, 6, 1, 1 }, L"unknown" },
    };
    // A failure prints the platform and version.
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(systemVersionName(c.version)), c.name)
            << c.version.platform << " " << c.version.major << "." << c.version.minor;
}

} // namespace
} // namespace plw
