// The system's result codes and the one English message each carries, and the
// mapping of token-library and PIN pad results onto them. A code travels back to the
// member that reports it once; 0 is success and has no message.
#pragma once

#include "token_abi.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace z7 {

namespace code {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kCancelled = -100;
inline constexpr std::int32_t kNotFound = -101;
inline constexpr std::int32_t kNoKey = -102;
inline constexpr std::int32_t kNotOneKey = -104;
inline constexpr std::int32_t kTimeout = -105;
inline constexpr std::int32_t kBadParameter = -106;
inline constexpr std::int32_t kWrongPinBase = -200; // minus the tries left
inline constexpr std::int32_t kLocked = -221;
inline constexpr std::int32_t kOther = -300;
inline constexpr std::int32_t kFormatFailed = -301;
inline constexpr std::int32_t kReadFailed = -302;
} // namespace code

namespace message {
inline constexpr const char kCancelled[] = "The operation canceled.";
inline constexpr const char kNotFound[] = "The system cannot find the file specified.";
inline constexpr const char kSlotListFailed[] = "There is not any UsbKey";
inline constexpr const char kNoKey[] = "There isnot any UsbKey";
inline constexpr const char kNotOneKey[] = "It should exist only one UsbKey";
inline constexpr const char kTimeout[] = "An internal consistency timer has expired.";
inline constexpr const char kBadParameter[] = "The parameter is error.";
inline constexpr const char kWrongPin[] = "The Pin verifed error";
inline constexpr const char kLocked[] = "The UsbKey is locked";
inline constexpr const char kOther[] = "Other error";
inline constexpr const char kOtherDot[] = "Other error.";
inline constexpr const char kFormatFailed[] = "Format UsbKey error.";
inline constexpr const char kReadFailed[] = "Read data error";
} // namespace message

// A result code with its message (null for success).
struct KeyOutcome {
    std::int32_t code = code::kOk;
    const char* message = nullptr;

    bool ok() const { return code == code::kOk; }
    friend bool operator==(const KeyOutcome& a, const KeyOutcome& b)
    {
        if (a.code != b.code || !a.message != !b.message)
            return false;
        return !a.message || std::string_view(a.message) == b.message;
    }
};

inline constexpr KeyOutcome kSuccess {};

// Reads the tries left from the key (only asked for a wrong-PIN result); nullopt when
// the key could not tell.
using TriesLeftReader = std::function<std::optional<std::uint8_t>()>;

// A PIN change (library or PIN pad): wrong PIN maps to -200 - n, or -221 with none left;
// when the tries left cannot be read, -300 "Other error" (the key may not be locked).
KeyOutcome mapPinChangeResult(TokenResult result, const TriesLeftReader& triesLeft);
// An initialisation through the PIN pad: any other failure is -300 "Other error.".
KeyOutcome mapPadInitResult(TokenResult result);
// A direct initialisation (QuillT_InitToken without the pad): any other failure is -301.
KeyOutcome mapDirectInitResult(TokenResult result);
// A login with a PIN given by the caller: any failure is -300 "Other error".
KeyOutcome mapLoginResult(TokenResult result);

} // namespace z7
