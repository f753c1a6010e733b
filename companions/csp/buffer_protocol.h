// The length protocol of every provider call that returns bytes: a null buffer asks
// for the length, a short buffer fails with the length needed, otherwise the bytes
// are copied and the length is the number copied.
#pragma once

#include "csp_errors.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace z7::csp {

// Returns 0 or the last error for the call. `Length` is the caller's 32-bit length type.
template <typename Length>
std::uint32_t copyOut(const void* data, std::size_t size, std::uint8_t* buffer, Length* length)
{
    if (!length)
        return error::kInvalidParameter;
    const std::size_t available = *length;
    *length = static_cast<Length>(size);
    if (!buffer)
        return 0;
    if (available < size)
        return error::kMoreData;
    if (size)
        std::memcpy(buffer, data, size);
    return 0;
}

// A single-byte text with its terminating zero.
template <typename Length>
std::uint32_t copyOutText(std::string_view text, std::uint8_t* buffer, Length* length)
{
    std::string textWithZero(text);
    return copyOut(textWithZero.c_str(), text.size() + 1, buffer, length);
}

} // namespace z7::csp
