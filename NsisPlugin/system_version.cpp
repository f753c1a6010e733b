/*
 * Maps NT-family version numbers to the installer's version names, taking the first rule that
 * matches in order.
 */
#include "system_version.h"

namespace plw {

const wchar_t* systemVersionName(const SystemVersion& v)
{
    if (v.platform != kPlatformNt)
        return L"unknown";
    if (v.major <= 4)
        return L"98";
    if (v.major == 5 && v.minor == 0)
        return L"2K";
    if (v.major == 5 && v.minor == 1)
        return L"XP";
    if (v.major == 5 && v.minor == 2 && v.productType == 3)
        return L"2003";
    if (v.major == 6)
        return L"Vista";
    // Other NT versions fall through to "unknown", for example 5.2 with a product type other than
    // 3, or a major of 7 with minor 0.
    if (v.major >= 7 && v.minor != 0)
        return L"Win7";
    return L"unknown";
}

bool isNt4OrOlder(const SystemVersion& v)
{
    return v.platform == kPlatformNt && v.major <= 4;
}

} // namespace plw
