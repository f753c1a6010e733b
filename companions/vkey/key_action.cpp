#include "key_action.h"

namespace z7::vkey {
namespace {

constexpr std::uint32_t kLargestSlot = 0x0FFFFFFF; // as slot<N>.key file names allow
constexpr std::size_t kLongestFileName = 200;

std::optional<std::uint32_t> slotOf(std::string_view digits)
{
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    std::uint32_t slot = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        slot = slot * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (slot > kLargestSlot)
        return std::nullopt;
    return slot;
}

// A plain file name of the key folder: no folder part, no device, nothing unprintable.
bool plainFileName(std::string_view name)
{
    if (name.empty() || name.size() > kLongestFileName || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

} // namespace

std::optional<KeyAction> keyActionOfLine(std::string_view line)
{
    constexpr std::string_view pull = "pull key ";
    constexpr std::string_view plug = "plug key ";
    KeyAction action;
    if (line.substr(0, pull.size()) == pull) {
        action.kind = KeyAction::Kind::Pull;
        line.remove_prefix(pull.size());
    } else if (line.substr(0, plug.size()) == plug) {
        action.kind = KeyAction::Kind::Plug;
        line.remove_prefix(plug.size());
    } else {
        return std::nullopt;
    }

    const std::size_t blank = line.find(' ');
    const auto slot = slotOf(line.substr(0, blank));
    if (!slot)
        return std::nullopt;
    action.slot = *slot;
    if (blank == std::string_view::npos) {
        if (action.kind == KeyAction::Kind::Plug)
            action.file = pulledKeyFile(action.slot);
        return action;
    }
    const std::string_view file = line.substr(blank + 1);
    if (action.kind == KeyAction::Kind::Pull || !plainFileName(file))
        return std::nullopt;
    action.file = std::string(file);
    return action;
}

std::string pulledKeyFile(std::uint32_t slot) { return "pulled" + std::to_string(slot) + ".key"; }

} // namespace z7::vkey
