// Field offsets of the device information record that QuillT_GetDeviceInfo fills:
// 400 bytes with mask 0 (web control, management object), 396 bytes with mask
// 0xE0000 (tool). Both forms start with the record's own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace z7::device_record {

inline constexpr std::size_t kSize = 0;

// Mask 0, 400 bytes.
namespace full {
inline constexpr std::size_t kDeviceName = 40; // 16 bytes
inline constexpr std::size_t kLabel = 168; // 32 bytes, UTF-8, blank-padded
inline constexpr std::size_t kSerial = 248; // 16 bytes, system code page
inline constexpr std::size_t kMemory1 = 292;
inline constexpr std::size_t kMemory2 = 300;
inline constexpr std::size_t kLanguageIndex = 340; // 16-bit
inline constexpr std::size_t kCount = 390; // 1 byte
} // namespace full

// Mask 0xE0000, 396 bytes.
namespace tool {
inline constexpr std::size_t kDeviceName = 56;
inline constexpr std::size_t kLabel = 168;
inline constexpr std::size_t kSerial = 248;
inline constexpr std::size_t kMemory1 = 292;
inline constexpr std::size_t kMemory2 = 300;
inline constexpr std::size_t kLanguageIndex = 340;
inline constexpr std::size_t kCount = 390;
} // namespace tool

inline constexpr std::size_t kDeviceNameLength = 16;
inline constexpr std::size_t kLabelLength = 32;
inline constexpr std::size_t kSerialLength = 16;

inline std::uint32_t read32(const std::uint8_t* record, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, record + at, 4);
    return v;
}

inline std::uint16_t read16(const std::uint8_t* record, std::size_t at)
{
    std::uint16_t v;
    std::memcpy(&v, record + at, 2);
    return v;
}

// A fixed-width text field up to its first NUL (at most `width` bytes).
inline std::string readText(const std::uint8_t* record, std::size_t at, std::size_t width)
{
    const auto* begin = reinterpret_cast<const char*>(record + at);
    std::size_t n = 0;
    while (n < width && begin[n] != '\0')
        ++n;
    return std::string(begin, n);
}

} // namespace z7::device_record
