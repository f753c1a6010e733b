/*
 * Reads the installation's version values from HKEY_LOCAL_MACHINE in the 64-bit view, opened for
 * querying values only.
 */
#include "installed_versions.h"

#include "registry.h"

namespace z7::web {
namespace {

constexpr const wchar_t kControlKey[] = L"SoftWare\\Korvanet\\193Z7_PLW";

} // namespace

std::optional<std::wstring> installedVersion(const wchar_t* valueName)
{
    unique_hkey key;
    if (RegOpenKeyExW(
            HKEY_LOCAL_MACHINE, kControlKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put())
        != ERROR_SUCCESS)
        return std::nullopt;
    // The limit is in bytes: 64 characters are 128 bytes.
    return readString(key.get(), valueName, kVersionCapacity * sizeof(wchar_t));
}

} // namespace z7::web
