// The 64-byte record handed to QuillT_InitToken to format a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace z7 {

inline constexpr std::size_t kInitRecordSize = 64;
inline constexpr std::uint32_t kInitKeyLength = 16;

// Field offsets; pointers are pointer-sized. Only 64-bit code builds the record,
// where the packed layout leaves no gaps.
namespace init_record {
inline constexpr std::size_t kSize = 0;
inline constexpr std::size_t kField4 = 4; // 16
inline constexpr std::size_t kKeyLength = 8; // 16
// With 8-byte pointers the fields end at 20, 36 and 48; bytes 48 to 63 stay zero.
inline constexpr std::size_t kKeyPointer = 12;
inline constexpr std::size_t kField20 = 20; // 6
inline constexpr std::size_t kPinLength = 24;
inline constexpr std::size_t kPinPointer = 28;
inline constexpr std::size_t kField36 = 36; // 0
inline constexpr std::size_t kTagPointer = 40; // "PLW"
} // namespace init_record

inline constexpr const char kInitTag[] = "PLW";

// The pointers point into the memory the record refers to; nothing is copied.
struct InitRecordView {
    const std::uint8_t* key = nullptr;
    std::uint32_t keyLength = 0;
    const std::uint8_t* pin = nullptr;
    std::uint32_t pinLength = 0;
    const char* tag = nullptr;
    std::uint32_t size = 0;
};

// Fills `record` (64 bytes) for formatting with `pin`; remaining bytes are zero.
inline void buildInitRecord(std::uint8_t (&record)[kInitRecordSize], const std::uint8_t* key,
    const std::uint8_t* pin, std::uint32_t pinLength)
{
    // Fields are copied with memcpy because offsets such as 12 and 28 are not 8-byte aligned.
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(record + at, &v, 4); };
    auto putPtr = [&](std::size_t at, const void* p) { std::memcpy(record + at, &p, sizeof p); };
    // Zeroing first leaves every byte that is not explicitly set at zero.
    std::memset(record, 0, sizeof record);
    put32(init_record::kSize, kInitRecordSize);
    put32(init_record::kField4, 16);
    put32(init_record::kKeyLength, kInitKeyLength);
    // Only addresses are stored, so `key` and `pin` must stay valid until the record has been
    // used.
    putPtr(init_record::kKeyPointer, key);
    put32(init_record::kField20, 6);
    put32(init_record::kPinLength, pinLength);
    putPtr(init_record::kPinPointer, pin);
    put32(init_record::kField36, 0);
    // The tag is a static string, so its address stays valid for the life of the program.
    putPtr(init_record::kTagPointer, kInitTag);
}

// Reads the size, key, PIN and tag back, reading up to offset 48 with 64-bit pointers. Fields 4,
// 20 and 36 are not read.
inline InitRecordView readInitRecord(const void* data)
{
    const auto* record = static_cast<const std::uint8_t*>(data);
    InitRecordView view;
    auto get32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, record + at, 4);
        return v;
    };
    auto getPtr = [&](std::size_t at) {
        const void* p;
        std::memcpy(&p, record + at, sizeof p);
        return p;
    };
    view.size = get32(init_record::kSize);
    view.keyLength = get32(init_record::kKeyLength);
    view.key = static_cast<const std::uint8_t*>(getPtr(init_record::kKeyPointer));
    view.pinLength = get32(init_record::kPinLength);
    view.pin = static_cast<const std::uint8_t*>(getPtr(init_record::kPinPointer));
    view.tag = static_cast<const char*>(getPtr(init_record::kTagPointer));
    return view;
}

} // namespace z7
