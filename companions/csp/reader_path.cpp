/*
 * Splits a container path, after the fixed prefix, into either a slot number or a device name,
 * plus the container name, and checks lengths against the key-file limits. The slot form is tried
 * first; when it does not match, the same text is parsed again as a device name up to the first
 * backslash.
 */
#include "reader_path.h"

#include "key_file.h"

namespace z7::csp {
namespace {

constexpr std::string_view kPrefix = "\\\\.\\Korvanet ";
constexpr std::string_view kSlotReader = "QuillToken ";

std::string_view trimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// "<digits>\" at the start of `text`: the slot and the length consumed, or nothing.
std::optional<std::pair<std::uint64_t, std::size_t>> slotDigits(std::string_view text)
{
    std::uint64_t slot = 0;
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
        slot = slot * 10 + static_cast<std::uint64_t>(text[n] - '0');
        // Clamping to one past the 32-bit range keeps the value from overflowing on long digit
        // runs while still consuming them, so the caller rejects the path instead of parsing it
        // again as a device name.
        if (slot > 0xFFFFFFFFull)
            slot = 0x100000000ull; // remembered as out of range, digits still consumed
        ++n;
    }
    // The digits must be followed by a backslash; digits with nothing after them, or digits
    // followed by a letter, do not make the slot form.
    if (n == 0 || n == text.size() || text[n] != '\\')
        return std::nullopt;
    return std::make_pair(slot, n + 1);
}

} // namespace

std::optional<ContainerPath> parseContainerPath(std::string_view path)
{
    if (path.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    path.remove_prefix(kPrefix.size());

    ContainerPath out;
    if (path.substr(0, kSlotReader.size()) == kSlotReader) {
        if (auto digits = slotDigits(path.substr(kSlotReader.size()))) {
            if (digits->first > 0xFFFFFFFFull)
                return std::nullopt;
            out.reader = ContainerPath::Reader::Slot;
            out.slot = static_cast<std::uint32_t>(digits->first);
            out.container = std::string(path.substr(kSlotReader.size() + digits->second));
            if (out.container.size() > vkey::kMaxContainerName)
                return std::nullopt;
            return out;
        }
    }

    const auto end = path.find('\\');
    // The device name runs up to the first backslash, so it cannot contain one; an empty name or
    // one longer than kMaxDevice is rejected. For example "Dev\c\d" gives device "Dev" and
    // container "c\d".
    if (end == std::string_view::npos || end == 0 || end > vkey::kMaxDevice)
        return std::nullopt;
    out.reader = ContainerPath::Reader::Device;
    out.device = std::string(path.substr(0, end));
    out.container = std::string(path.substr(end + 1));
    if (out.container.size() > vkey::kMaxContainerName)
        return std::nullopt;
    return out;
}

bool sameDeviceName(std::string_view a, std::string_view b)
{
    return trimTrailingBlanks(a) == trimTrailingBlanks(b);
}

} // namespace z7::csp
