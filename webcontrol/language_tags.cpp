/*
 * Turns the fixed language table into "||"-separated lists for a mask and maps between tags,
 * indices and LANGIDs. Lists are built by appending each item with a trailing separator, then
 * cutting the last one.
 */
#include "language_tags.h"

namespace z7::web {
namespace {

constexpr std::uint16_t kCharsetGbk = 0x0100;
constexpr std::uint16_t kCharsetUtf8 = 0x0200;
constexpr std::string_view kSeparator = "||";

// Only ASCII letters are folded; other bytes must match exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Each name followed by "||", the final "||" removed.
void appendItem(std::string& list, std::string_view name)
{
    list += name;
    list += kSeparator;
}

std::string withoutLastSeparator(std::string list)
{
    // Removes exactly one separator; an empty list stays empty.
    if (!list.empty())
        list.resize(list.size() - kSeparator.size());
    return list;
}

} // namespace

// For example mask 0x0301 gives "zh_CN||en_US||ar_SA", in table order rather than bit order.
std::string languageList(std::uint16_t mask)
{
    std::string list;
    for (const LanguageTag& entry : kLanguageTags)
        if (mask & entry.maskBit)
            appendItem(list, entry.tag);
    return withoutLastSeparator(std::move(list));
}

std::string charsetList(std::uint16_t mask)
{
    std::string list;
    if (mask & kCharsetGbk)
        appendItem(list, "GBK");
    if (mask & kCharsetUtf8)
        appendItem(list, "UTF-8");
    return withoutLastSeparator(std::move(list));
}

std::optional<std::uint16_t> languageIndexOfTag(std::string_view text)
{
    // The first equal tag wins; the index always fits in 16 bits since the table has 11 entries.
    for (std::uint16_t i = 0; i < kLanguageCount; ++i)
        if (equalIgnoringCase(text, kLanguageTags[i].tag))
            return i;
    return std::nullopt;
}

std::uint16_t langIdOfIndex(std::uint32_t index)
{
    // Index 11 or above gives the fallback 1028.
    return index < kLanguageCount ? kLanguageTags[index].langId : kFallbackLangId;
}

} // namespace z7::web
