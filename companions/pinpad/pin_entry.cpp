/*
 * Runs one PIN entry against the caller's parameter block. runIndicator checks the block's leading
 * size field and clears its PIN fields for the whole run through BlockPinWiper. It stops early
 * when a check or change targets a key with no tries left. Otherwise it builds a PinRequest with
 * clamped lengths, lets the prompt fill EnteredPins, and hands them to the token function cast by
 * use type in callToken. Wrong-PIN results of a check or change go to the notify callback, and
 * every path past the use-type check logs one indicator line.
 */
#include "pin_entry.h"

#include "deployment.h"
#include "init_record.h"
#include "pinpad_results.h"
#include "key_tables.h"
#include "scripted_answers.h"
#include "vkey_store.h"

#include <algorithm>
#include <cstring>

namespace z7::pinpad {
namespace {

// defaultPinEntered must end exactly at the 169 shared bytes, so writing it never reaches bytes
// that differ between the two block sizes.
static_assert(offsetof(PadCommon, defaultPinEntered) + 1 == kPadCommonBytes);

// Zeroes the block's PIN fields and PIN length when the run ends, on every path.
class BlockPinWiper {
public:
    explicit BlockPinWiper(PadCommon& block)
        : block_(block)
    {
        // Wiping at construction clears any PIN bytes the caller left in the block before the run
        // reads it.
        wipe();
    }
    ~BlockPinWiper() { wipe(); }
    BlockPinWiper(const BlockPinWiper&) = delete;
    BlockPinWiper& operator=(const BlockPinWiper&) = delete;

private:
    void wipe()
    {
        secureWipe(block_.pin, sizeof block_.pin);
        secureWipe(block_.secondPin, sizeof block_.secondPin);
        secureWipe(&block_.pinLength, 1);
    }
    PadCommon& block_;
};

PinRequest requestOf(const PadCommon& block, const PadKey* keys)
{
    PinRequest request;
    request.use = static_cast<PadUseType>(block.useType);
    const std::uint8_t longest = static_cast<std::uint8_t>(kPadPinCapacity);
    // A maximum of 0 means the full capacity; with a capacity of 64, a maximum of 80 becomes 64,
    // and the minimum is then clamped so that 0 becomes 1 and 70 becomes 64.
    request.maxLength = block.maxPinLength == 0 ? longest : std::min(block.maxPinLength, longest);
    request.minLength = std::clamp<std::uint8_t>(block.minPinLength, 1, request.maxLength);
    request.keys = keys;
    request.keyWidth = block.keyWidth;
    request.keyHeight = block.keyHeight;
    request.windowX = block.windowX;
    request.windowY = block.windowY;
    request.flags = block.flags;
    return request;
}

std::uint32_t length(const PinBuffer& pin) { return static_cast<std::uint32_t>(pin.size()); }

TokenResult callToken(void* tokenFunction, PadCommon& block, const EnteredPins& pins)
{
    switch (block.useType) {
    case PadUseCheckPin: {
        const auto login = reinterpret_cast<QuillT_Login_fn>(tokenFunction);
        const TokenResult result
            = login(block.verifyArg1, block.verifyArg2, pins.first.data(), length(pins.first));
        // runIndicator has already reset defaultPinEntered to 0, so it can become 1 only after a
        // successful login with a default PIN.
        if (result == token::kOk)
            block.defaultPinEntered = isDefaultPin(pins.first.data(), pins.first.size()) ? 1 : 0;
        return result;
    }
    case PadUseChangePin: {
        const auto changePin = reinterpret_cast<QuillT_ChangePin_fn>(tokenFunction);
        return changePin(block.verifyArg1, block.verifyArg2, pins.first.data(), length(pins.first),
            pins.second.data(), length(pins.second));
    }
    case PadUseInitDevice: {
        const auto initToken = reinterpret_cast<QuillT_InitToken_fn>(tokenFunction);
        std::uint8_t record[kInitRecordSize];
        buildInitRecord(record, deployment::kInitKey.data(), pins.first.data(), length(pins.first));
        const TokenResult result = initToken(block.verifyArg1, record);
        // The record holds the new PIN, so it is wiped whatever the token returned.
        secureWipe(record, sizeof record);
        return result;
    }
    default:
        // runIndicator rejects unknown use types before calling here, so this branch is not
        // reached from it.
        return kBadParameter;
    }
}

// Check and change verify the key's PIN; initialise does not.
bool verifiesPin(std::uint32_t useType)
{
    return useType == PadUseCheckPin || useType == PadUseChangePin;
}

// The key in `slot` takes no more PINs. A key that cannot be read is left to the token.
bool keyLocked(std::uint32_t slot)
{
    const auto key = vkey::loadKey(slot);
    // A key that does not load counts as not locked.
    return key && key->tries == 0;
}

} // namespace

const char* useTypeName(std::uint32_t useType)
{
    switch (useType) {
    case PadUseCheckPin:
        return "check";
    case PadUseChangePin:
        return "change";
    case PadUseInitDevice:
        return "init";
    default:
        return nullptr;
    }
}

const wchar_t* titleTextKey(PadUseType use)
{
    switch (use) {
    case PadUseChangePin:
        return L"PAD_TITLE_CHANGE";
    case PadUseInitDevice:
        return L"PAD_TITLE_INIT";
    default:
        return L"PAD_TITLE_VERIFY";
    }
}

std::optional<PinNotice> noticeAfter(TokenResult result)
{
    if (!token::isWrongPin(result))
        return std::nullopt;
    // The tries left are the result's offset from kWrongPinBase: base plus 2 gives WrongPin with 2
    // tries, and the base itself gives NowLocked.
    const std::uint32_t tries = result - token::kWrongPinBase;
    return PinNotice { tries == 0 ? PinNoticeKind::NowLocked : PinNoticeKind::WrongPin, tries };
}

TokenResult runIndicator(
    void* tokenFunction, const PadKey* keys, void* blockBytes, PinPrompt prompt, PinNotify notify)
{
    if (!blockBytes || !tokenFunction)
        return kNotAvailable;
    std::uint32_t size = 0;
    // The size is read with memcpy so the block need not be aligned, and only the two known block
    // sizes are accepted.
    std::memcpy(&size, blockBytes, sizeof size);
    if (size != kPadParamSize32 && size != kPadParamSize64)
        return kNotAvailable;

    auto& block = *static_cast<PadCommon*>(blockBytes);
    // The wiper is created before any early return, so the bad-use-type and locked-key paths also
    // leave the PIN fields cleared.
    const BlockPinWiper wiper(block);
    block.defaultPinEntered = 0;
    const char* use = useTypeName(block.useType);
    if (!use)
        return kBadParameter;
    applyDefaultKeySize(block, layoutOfTable(keys));
    const auto useType = static_cast<PadUseType>(block.useType);

    // The user is told Locked, not NowLocked, even though the returned kWrongPinBase would read as
    // zero tries left.
    if (verifiesPin(useType) && keyLocked(block.verifyArg1)) {
        notify(useType, { PinNoticeKind::Locked, 0 });
        vkey::logShown(
            indicatorLine(use, block.verifyArg1, block.verifyArg2, token::kWrongPinBase));
        return token::kWrongPinBase;
    }

    EnteredPins pins;
    TokenResult result = kUserCancelled;
    switch (prompt(requestOf(block, keys), pins)) {
    case PromptEnd::Entered:
        result = callToken(tokenFunction, block, pins);
        // Initialise results are never turned into a notice, even if they fall in the wrong-PIN
        // range.
        if (const auto notice = noticeAfter(result); notice && verifiesPin(useType))
            notify(useType, *notice);
        break;
    case PromptEnd::Cancelled:
        result = kUserCancelled;
        break;
    case PromptEnd::TimedOut:
        result = kTimeout;
        break;
    }
    vkey::logShown(indicatorLine(use, block.verifyArg1, block.verifyArg2, result));
    return result;
}

} // namespace z7::pinpad
