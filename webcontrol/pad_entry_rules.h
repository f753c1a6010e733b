// The soft keyboard's rules around one PIN entry: the length limits it enforces, the
// range text of its length message, what a verification result means for the run, and
// the caption of its messages. No platform code.
#pragma once

#include "pad_records.h"
#include "token_abi.h"

#include <cstdint>
#include <string>

namespace z7::web {

// The limits a block asks for, made safe: a maximum of 0 or above the 64 bytes of the
// PIN field is 64, and a minimum above the maximum is the maximum.
struct PinLimits {
    std::uint8_t minimum = kPadMinPin;
    std::uint8_t maximum = kPadMaxPin;
};
PinLimits pinLimits(std::uint8_t minimum, std::uint8_t maximum);

// "6-30", or "8" when both limits are equal.
std::wstring pinRangeText(const PinLimits& limits);

// The pad's length messages, each formatted with the range text; the check-PIN flow
// uses the first.
enum PadMessage : std::uint32_t {
    PadMessageInvalidPin = 0,
    PadMessageInvalidOldPin,
    PadMessageInvalidNewPin1,
    PadMessageInvalidNewPin2,
    PadMessageNewPinsDiffer,
    PadMessageOldNewPinSame,
    PadMessageNewPinDefault,
};
// The language-file key of a message; null outside the table.
const wchar_t* padMessageKey(std::uint32_t message);

// A language-file text with its first "%s" replaced by `argument`; every other
// character, other "%" sequences included, is kept as it is (a text is never used as a
// format string).
std::wstring substituteText(const std::wstring& text, const std::wstring& argument);
// The same with the first "%d" and a number.
std::wstring substituteNumber(const std::wstring& text, std::int32_t number);

// The caption key of the messages of a use type ("PAD_USE_TYPE_CHECKPIN", ...); null
// for a use type without one.
const wchar_t* padUseTypeCaptionKey(std::uint32_t useType);

// What a verification result means for the run.
enum class AfterVerify {
    Finish, // success, time-out or any other result: the run ends with it
    Retry, // wrong PIN with tries left: show them and ask again
    Blocked, // no try left: show that the PIN is blocked and end with the result
};
AfterVerify afterVerify(TokenResult result);
// The tries a wrong-PIN result leaves (0: blocked).
std::int32_t triesLeftOf(TokenResult result);

// The result of a pad run for the dialog's own end code: the pad's cancel code is the
// caller's -100, anything else stays.
TokenResult padRunResult(TokenResult dialogResult);

} // namespace z7::web
