// Registry values by value: a missing key, a missing value or a value of the wrong type
// all read as "absent".
#pragma once

#include "win_handles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace z7 {

// The product's key, under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
inline constexpr const wchar_t kProductKey[] = L"Software\\Korvanet\\193Z7_PLW";

// Opens `path` for `access`, creating it when missing; when creating is refused (a
// user without rights under HKEY_LOCAL_MACHINE), an existing key is opened instead.
unique_hkey openOrCreateKey(HKEY root, const wchar_t* path, REGSAM access);

std::optional<std::uint32_t> readDword(HKEY key, const wchar_t* name);
// A REG_SZ or REG_EXPAND_SZ value (not expanded) of at most `maxBytes` bytes including
// its terminating NUL; longer or malformed data reads as absent.
std::optional<std::wstring> readString(HKEY key, const wchar_t* name, std::size_t maxBytes);
bool writeDword(HKEY key, const wchar_t* name, std::uint32_t value);
bool writeString(HKEY key, const wchar_t* name, const std::wstring& value);

} // namespace z7
