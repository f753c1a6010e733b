// The version texts the installation leaves under HKEY_LOCAL_MACHINE
// "SoftWare\Korvanet\193Z7_PLW" (64-bit view): "USBKeyVersion" and "version".
#pragma once

#include <optional>
#include <string>

namespace z7::web {

inline constexpr const wchar_t kKeySoftwareVersionValue[] = L"USBKeyVersion";
inline constexpr const wchar_t kCspVersionValue[] = L"version";
// The value with its terminating NUL fits into 64 UTF-16 characters.
inline constexpr std::size_t kVersionCapacity = 64;

// A REG_SZ or REG_EXPAND_SZ value (not expanded) that fits, stored as whole characters
// ending in a NUL (no data reads as ""); nullopt when the key or such a value is missing.
std::optional<std::wstring> installedVersion(const wchar_t* valueName);

} // namespace z7::web
