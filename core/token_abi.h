// Calling conventions, function types and result values of the token library
// "Z7Token_PLW.dll". The suite binds these names; the virtual U-shield exports them.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define Z7_CALL __stdcall
#else
#define Z7_CALL
#endif

namespace z7 {

using TokenResult = std::uint32_t;

using QuillT_GetSlotList_fn
    = TokenResult(Z7_CALL*)(std::uint32_t present, std::uint32_t* slots, std::uint32_t* count);
using QuillT_GetDeviceInfo_fn
    = TokenResult(Z7_CALL*)(std::uint32_t slot, std::uint32_t mask, void* record);
using QuillT_Login_fn = TokenResult(Z7_CALL*)(
    std::uint32_t slot, std::uint32_t user, const std::uint8_t* pin, std::uint32_t length);
using QuillT_ChangePin_fn
    = TokenResult(Z7_CALL*)(std::uint32_t slot, std::uint32_t user, const std::uint8_t* oldPin,
        std::uint32_t oldLength, const std::uint8_t* newPin, std::uint32_t newLength);
using QuillT_InitToken_fn = TokenResult(Z7_CALL*)(std::uint32_t slot, const void* record);
using QuillT_ManTokenParam_fn
    = TokenResult(Z7_CALL*)(std::uint32_t slot, std::uint32_t id, void* data);

namespace token {

inline constexpr std::uint32_t kSlotsPresent = 1;
inline constexpr std::uint32_t kUserPin = 2;
inline constexpr std::uint32_t kMaxSlots = 10;

// Information masks of QuillT_GetDeviceInfo and the record each one fills.
inline constexpr std::uint32_t kMaskFull = 0; // 400-byte record
inline constexpr std::uint32_t kMaskTool = 0xE0000; // 396-byte record
inline constexpr std::uint32_t kFullRecordSize = 400;
inline constexpr std::uint32_t kToolRecordSize = 396;

// QuillT_ManTokenParam identifiers.
inline constexpr std::uint32_t kParamLabel = 1; // write 32 bytes, blank-padded
inline constexpr std::uint32_t kParamPinInfo = 5; // read 8 bytes, byte 2 = tries left
inline constexpr std::uint32_t kParamLanguage = 21; // write 16-bit language index
inline constexpr std::uint32_t kParamLanguageMask = 25; // read 16-bit mask
inline constexpr std::uint32_t kParamCharsetMask = 26; // read 16-bit mask
inline constexpr std::uint32_t kParamRefresh = 100101; // slot | kRefreshSlotFlag, no data
inline constexpr std::uint32_t kRefreshSlotFlag = 0x20000000;

// Results the suite tests.
inline constexpr TokenResult kOk = 0;
inline constexpr TokenResult kTimeout = 0xE011000F;
inline constexpr TokenResult kWrongPinBase = 0xE0110010; // + tries left; the base alone: locked
inline constexpr TokenResult kWrongPinLast = 0xE011001E;
inline constexpr std::uint32_t kMaxTries = 14;
inline constexpr TokenResult kPadCancelled = 0xE011F001;
inline constexpr TokenResult kNotAvailable = 0xE011FFFF;
inline constexpr TokenResult kUserCancelled = 0xFFFFFF9C; // -100 from a PIN pad run

constexpr bool isWrongPin(TokenResult r) { return r >= kWrongPinBase && r <= kWrongPinLast; }

} // namespace token
} // namespace z7
