// One PIN entry (Pinpad_Indicator): checks the caller's block, asks for the PIN(s)
// through a prompt (the dialog or the scripted answers), hands them to the token
// function and leaves no PIN behind in the block.
#pragma once

#include "pad_records.h"
#include "secure_buffer.h"
#include "token_abi.h"

#include <cstdint>
#include <optional>

namespace z7::pinpad {

// Only the first 169 bytes are read or written; they have one layout in the 177- and
// the 181-byte block, so the shorter form describes both.
using PadCommon = PadParam32;
inline constexpr std::size_t kPadCommonBytes = 169;

using PinBuffer = SecretBytes<kPadPinCapacity>;

// What a prompt has to ask for. Lengths are already clamped: 1 <= min <= max <= 64.
struct PinRequest {
    PadUseType use = PadUseNone;
    std::uint8_t minLength = 1;
    std::uint8_t maxLength = kPadPinCapacity;
    const PadKey* keys = nullptr;
    std::uint8_t keyWidth = 0;
    std::uint8_t keyHeight = 0;
    std::int32_t windowX = 0;
    std::int32_t windowY = 0;
    std::uint32_t flags = 0;
};

// check: first = the PIN; change: first = old PIN, second = new PIN; initialise:
// first = the new PIN.
struct EnteredPins {
    PinBuffer first;
    PinBuffer second;
};

enum class PromptEnd { Entered, Cancelled, TimedOut };

using PinPrompt = PromptEnd (*)(const PinRequest& request, EnteredPins& pins);

// What the pad tells the user during a PIN entry besides asking: the PIN was wrong and
// `triesLeft` tries remain, the wrong PIN has just locked the key, or the key was locked
// before anything was asked.
enum class PinNoticeKind { WrongPin, NowLocked, Locked };
struct PinNotice {
    PinNoticeKind kind = PinNoticeKind::WrongPin;
    std::uint32_t triesLeft = 0;
};

using PinNotify = void (*)(PadUseType use, const PinNotice& notice);

// "check", "change" or "init"; null for any other use type.
const char* useTypeName(std::uint32_t useType);

// The key of the PIN entry's title in section PINPAD, by use type.
const wchar_t* titleTextKey(PadUseType use);

// The notice after the token function's result of a check or change: a wrong PIN with
// tries left, or a wrong PIN that left none; nothing for any other result.
std::optional<PinNotice> noticeAfter(TokenResult result);

// The whole run: 0 on success, -100 cancelled, 0xE011000F timed out, 0xE011FFFF for an
// unusable block or no token function, 0xE0110002 for an unknown use type, otherwise
// the token function's result. A check or change on a key that is already locked asks
// nothing, tells the user and ends with the token's locked result (0xE0110010); after a
// wrong PIN the user is told the tries left (or that the key is now locked) before the
// token function's result is returned.
TokenResult runIndicator(
    void* tokenFunction, const PadKey* keys, void* block, PinPrompt prompt, PinNotify notify);

} // namespace z7::pinpad
