/*
 * Pure rules for one PIN entry: it clamps the requested length limits, formats their range text,
 * maps message and use-type numbers to language-file keys, puts one argument into a text, and
 * reads a verification result as finish, retry or blocked.
 */
#include "pad_entry_rules.h"

#include <algorithm>

namespace z7::web {

PinLimits pinLimits(std::uint8_t minimum, std::uint8_t maximum)
{
    PinLimits limits;
    const auto capacity = static_cast<std::uint8_t>(kPadPinCapacity);
    // Example: pinLimits(10, 8) gives maximum 8 when 8 fits the capacity, then minimum min(10, 8)
    // = 8.
    limits.maximum = maximum == 0 || maximum > capacity ? capacity : maximum;
    limits.minimum = std::min(minimum, limits.maximum);
    return limits;
}

std::wstring pinRangeText(const PinLimits& limits)
{
    if (limits.minimum == limits.maximum)
        return std::to_wstring(limits.minimum);
    return std::to_wstring(limits.minimum) + L"-" + std::to_wstring(limits.maximum);
}

const wchar_t* padMessageKey(std::uint32_t message)
{
    static const wchar_t* const keys[] = { L"DISP_INVALID_PIN_INPUT", L"DISP_INVALID_OLD_PIN_INPUT",
        L"DISP_INVALID_NEW_PIN1_INPUT", L"DISP_INVALID_NEW_PIN2_INPUT",
        L"DISP_INVALID_NEW_PIN_DIF_INPUT", L"DISP_INVALID_OLD_NEW_PIN_SAME",
        L"DISP_NEW_PIN_INPUT_DEFAULT" };
    // Indexes follow the PadMessage order; 7 or more gives null.
    return message < std::size(keys) ? keys[message] : nullptr;
}

namespace {

std::wstring substitute(
    const std::wstring& text, const wchar_t* placeholder, const std::wstring& argument)
{
    const std::size_t at = text.find(placeholder);
    if (at == std::wstring::npos)
        return text;
    // Skips two characters, the length of both placeholders the callers pass; only the first match
    // is replaced, e.g. "Use %s digits" with "6-30" gives "Use 6-30 digits".
    return text.substr(0, at) + argument + text.substr(at + 2);
}

} // namespace

std::wstring substituteText(const std::wstring& text, const std::wstring& argument)
{
    return substitute(text, L"%s", argument);
}

std::wstring substituteNumber(const std::wstring& text, std::int32_t number)
{
    return substitute(text, L"%d", std::to_wstring(number));
}

const wchar_t* padUseTypeCaptionKey(std::uint32_t useType)
{
    switch (useType) {
    case PadUseCheckPin:
        return L"PAD_USE_TYPE_CHECKPIN";
    case PadUseChangePin:
        return L"PAD_USE_TYPE_CHANGEPIN";
    case PadUseInitDevice:
        return L"PAD_USE_TYPE_INITDEV";
    default:
        return nullptr;
    }
}

AfterVerify afterVerify(TokenResult result)
{
    // The exact base is tested before isWrongPin, so a result equal to the base is Blocked
    // whatever isWrongPin says of it.
    if (result == token::kWrongPinBase)
        return AfterVerify::Blocked;
    if (token::isWrongPin(result))
        return AfterVerify::Retry;
    return AfterVerify::Finish;
}

std::int32_t triesLeftOf(TokenResult result)
{
    // The tries left are the offset from the base, e.g. base + 2 gives 2.
    return token::isWrongPin(result) ? static_cast<std::int32_t>(result - token::kWrongPinBase) : 0;
}

TokenResult padRunResult(TokenResult dialogResult)
{
    return dialogResult == token::kPadCancelled ? token::kUserCancelled : dialogResult;
}

} // namespace z7::web
