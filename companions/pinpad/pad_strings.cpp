#include "pad_strings.h"

namespace z7::pinpad {

std::string truncateUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

std::string logValue(std::string_view utf8)
{
    std::string out(utf8);
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

std::wstring fillNumbers(std::wstring_view pattern, std::initializer_list<unsigned> numbers)
{
    std::wstring out;
    auto next = numbers.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (next != numbers.end() && pattern[i] == L'%' && i + 1 < pattern.size()
            && pattern[i + 1] == L'd') {
            out += std::to_wstring(*next++);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::wstring fillLengthHint(std::wstring_view pattern, unsigned minLength, unsigned maxLength)
{
    return fillNumbers(pattern, { minLength, maxLength });
}

} // namespace z7::pinpad
