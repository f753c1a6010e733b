/*
 * Turns token-library and PIN pad results into KeyOutcome values. Every mapper except the login
 * one first tries the shared success, cancel and time-out cases. Any result left over falls to
 * that mapper's own catch-all code and message.
 */
#include "result_codes.h"

namespace z7 {
namespace {

// The results every PIN operation shares: success, cancel, time-out.
bool mapCommon(TokenResult result, KeyOutcome& out)
{
    switch (result) {
    case token::kOk:
        out = kSuccess;
        return true;
    case token::kUserCancelled:
        out = { code::kCancelled, message::kCancelled };
        return true;
    case token::kTimeout:
        out = { code::kTimeout, message::kTimeout };
        return true;
    default:
        return false;
    }
}

} // namespace

KeyOutcome mapPinChangeResult(TokenResult result, const TriesLeftReader& triesLeft)
{
    KeyOutcome out;
    if (mapCommon(result, out))
        return out;
    if (token::isWrongPin(result)) {
        // The reader is only called for a wrong-PIN result; an empty reader counts as one that
        // could not tell.
        const std::optional<std::uint8_t> left = triesLeft ? triesLeft() : std::nullopt;
        if (!left)
            return { code::kOther, message::kOther };
        // Zero tries left means the key is locked, reported as -221 instead of -200.
        if (*left == 0)
            return { code::kLocked, message::kLocked };
        // With 3 tries left the code is -200 - 3 = -203.
        return { code::kWrongPinBase - *left, message::kWrongPin };
    }
    return { code::kOther, message::kOther };
}

KeyOutcome mapPadInitResult(TokenResult result)
{
    KeyOutcome out;
    if (mapCommon(result, out))
        return out;
    return { code::kOther, message::kOtherDot };
}

KeyOutcome mapDirectInitResult(TokenResult result)
{
    KeyOutcome out;
    if (mapCommon(result, out))
        return out;
    return { code::kFormatFailed, message::kFormatFailed };
}

KeyOutcome mapLoginResult(TokenResult result)
{
    // Cancel and time-out are not special here: they fall to -300 like any other failure.
    if (result == token::kOk)
        return kSuccess;
    return { code::kOther, message::kOther };
}

} // namespace z7
