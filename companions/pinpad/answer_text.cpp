// Reading the scripted answers and writing the lines of shown.log: text rules only, no
// platform code.
#include "scripted_answers.h"

#include "pad_strings.h"

#include <cstdio>

namespace z7::pinpad {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string hex(TokenResult result)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(result));
    return buffer;
}

std::string field(const char* name, std::string_view value)
{
    return std::string("\t") + name + "=" + logValue(value);
}
std::string field(const char* name, std::uint32_t value)
{
    return field(name, std::to_string(value));
}

} // namespace

PromptEnd pinsOfAnswer(std::string_view answer, PadUseType use, EnteredPins& pins)
{
    if (answer == "cancel")
        return PromptEnd::Cancelled;
    if (answer == "timeout")
        return PromptEnd::TimedOut;
    if (use == PadUseChangePin) {
        if (!startsWith(answer, "pins "))
            return PromptEnd::Cancelled;
        const std::string_view both = answer.substr(5);
        const auto blank = both.find(' ');
        if (blank == std::string_view::npos)
            return PromptEnd::Cancelled;
        const std::string_view oldPin = both.substr(0, blank);
        const std::string_view newPin = both.substr(blank + 1);
        if (!pins.first.assign(oldPin.data(), oldPin.size())
            || !pins.second.assign(newPin.data(), newPin.size()))
            return PromptEnd::Cancelled;
        return PromptEnd::Entered;
    }
    if (!startsWith(answer, "pin "))
        return PromptEnd::Cancelled;
    const std::string_view pin = answer.substr(4);
    return pins.first.assign(pin.data(), pin.size()) ? PromptEnd::Entered : PromptEnd::Cancelled;
}

std::optional<std::string> labelOfAnswer(std::string_view answer)
{
    if (!startsWith(answer, "label "))
        return std::nullopt;
    return std::string(answer.substr(6));
}

bool confirmedByAnswer(std::string_view answer) { return answer == "confirm"; }

std::optional<std::uint32_t> modeOfAnswer(std::string_view answer)
{
    if (answer == "mode 0")
        return 0;
    if (answer == "mode 1")
        return 1;
    return std::nullopt;
}

std::string indicatorLine(
    const char* use, std::uint32_t slot, std::uint32_t user, TokenResult result)
{
    return "indicator" + field("use", use) + field("slot", slot) + field("user", user)
        + field("result", hex(result));
}

std::string labelLine(std::string_view oldLabel, std::string_view newLabel, TokenResult result)
{
    return "label" + field("old", oldLabel) + field("new", newLabel) + field("result", hex(result));
}

std::string infoLine(std::string_view label, std::string_view serial, std::string_view capacity,
    std::string_view count)
{
    return "info" + field("label", label) + field("serial", serial) + field("capacity", capacity)
        + field("count", count);
}

std::string messageLine(
    std::string_view caption, std::string_view text, bool confirm, TokenResult result)
{
    return "message" + field("caption", caption) + field("text", text)
        + field("confirm", confirm ? 1u : 0u) + field("result", hex(result));
}

std::string modeLine(std::uint32_t slot, std::uint32_t mode, TokenResult result)
{
    return "mode" + field("slot", slot) + field("mode", mode) + field("result", hex(result));
}

std::string paramLine(std::uint32_t lcid) { return "param" + field("language", lcid); }

} // namespace z7::pinpad
