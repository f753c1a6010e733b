/*
 * Wraps the Win32 registry calls so that reads return std::optional and writes return bool, with a
 * null key counting as failure. readString asks for the size first, reads into a buffer of that
 * size, then checks the second answer again, since the value may change between the two queries.
 */
#include "registry.h"

#include <vector>

namespace z7 {

unique_hkey openOrCreateKey(HKEY root, const wchar_t* path, REGSAM access)
{
    unique_hkey key;
    // RegCreateKeyExW also opens a key that exists; when it fails, a plain open with the same
    // access is tried, and if that fails too the handle is reset so the caller gets an empty key.
    if (RegCreateKeyExW(
            root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.put(), nullptr)
        == ERROR_SUCCESS)
        return key;
    if (RegOpenKeyExW(root, path, 0, access, key.put()) != ERROR_SUCCESS)
        key.reset();
    return key;
}

std::optional<std::uint32_t> readDword(HKEY key, const wchar_t* name)
{
    if (!key)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    // A value of another type or size reads as absent rather than being reinterpreted.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size)
            != ERROR_SUCCESS
        || type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    return value;
}

std::optional<std::wstring> readString(HKEY key, const wchar_t* name, std::size_t maxBytes)
{
    if (!key)
        return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    // A zero-byte string value reads as an empty string, not as absent.
    if (size == 0)
        return std::wstring();
    // An odd byte count cannot hold whole UTF-16 characters, so 7 bytes reads as absent.
    if (size > maxBytes || size % sizeof(wchar_t) != 0)
        return std::nullopt;
    std::vector<wchar_t> buffer(size / sizeof(wchar_t));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size)
            != ERROR_SUCCESS
        || size % sizeof(wchar_t) != 0 || size / sizeof(wchar_t) > buffer.size())
        return std::nullopt;
    const std::size_t chars = size / sizeof(wchar_t);
    if (chars == 0)
        return std::wstring();
    // The stored data must end in a NUL: 6 bytes holding L"abc" without a terminator read as
    // absent, while data with an earlier NUL is cut there by the wstring constructor.
    if (buffer[chars - 1] != L'\0')
        return std::nullopt;
    return std::wstring(buffer.data());
}

bool writeDword(HKEY key, const wchar_t* name, std::uint32_t value)
{
    const DWORD data = value;
    return key
        && RegSetValueExW(
               key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data)
        == ERROR_SUCCESS;
}

bool writeString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // Counts the terminating NUL, so L"ab" is stored as 6 bytes.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return key
        && RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes)
        == ERROR_SUCCESS;
}

} // namespace z7
