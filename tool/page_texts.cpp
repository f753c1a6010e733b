/*
 * Builds the pages' strings from language texts and key data, and converts a key's 32-byte label
 * between its blank-padded device form and its zero-terminated edit form.
 */
#include "page_texts.h"

#include <cstring>

namespace z7::tool {

std::wstring outcomeText(const std::wstring& caption, const std::wstring& word)
{
    return caption + L" " + word;
}

std::wstring fillPlaceholder(
    const std::wstring& format, const std::wstring& value, std::size_t maxChars)
{
    std::wstring text = format;
    // Only the first "%s" is replaced, and the length limit applies after the replacement: "Key
    // %s" with "AB" and maxChars 5 gives "Key A".
    if (const auto at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, value);
    if (text.size() > maxChars)
        text.resize(maxChars);
    return text;
}

std::wstring doubleAmpersands(const std::wstring& text)
{
    std::wstring doubled;
    doubled.reserve(text.size());
    for (const wchar_t c : text) {
        doubled += c;
        if (c == L'&')
            doubled += c;
    }
    return doubled;
}

LabelRecord labelForEdit(const std::uint8_t* label)
{
    LabelRecord record {};
    std::memcpy(record.data(), label, kLabelBytes);
    // Walks back from byte 32 while bytes are blank or zero: "AB" followed by 30 blanks becomes
    // "AB" followed by 30 zeros.
    for (std::size_t n = kLabelBytes; n > 0 && (record[n - 1] == ' ' || record[n - 1] == '\0'); --n)
        record[n - 1] = '\0';
    return record;
}

void padLabel(LabelRecord& record)
{
    const void* zero = std::memchr(record.data(), '\0', kLabelBytes);
    if (!zero)
        return;
    const auto from = static_cast<std::size_t>(static_cast<const char*>(zero) - record.data());
    std::memset(record.data() + from, ' ', kLabelBytes - from);
}

std::wstring capacityText(std::uint32_t memory1, std::uint32_t memory2)
{
    return std::to_wstring(static_cast<std::int32_t>(memory1 + memory2)) + L" bytes";
}

// to_wstring promotes the byte to an integer, so 7 gives "7" rather than a character.
std::wstring countText(std::uint8_t count) { return std::to_wstring(count); }

} // namespace z7::tool
