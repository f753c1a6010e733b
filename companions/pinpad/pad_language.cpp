#include "pad_language.h"

#include <array>
#include <atomic>

namespace z7::pinpad {
namespace {

// Index: the key's language index (device record offset 340).
constexpr std::array<std::uint32_t, 11> kKeyLanguages = {
    2052, // 0 simplified Chinese
    1033, // 1 English (United States)
    1028, // 2 traditional Chinese
    1049, // 3 Russian
    1036, // 4 French
    1057, // 5 Indonesian
    1041, // 6 Japanese
    1031, // 7 German
    1025, // 8 Arabic
    1042, // 9 Korean
    1087, // 10 Kazakh
};
constexpr std::uint32_t kLargestIndex = 255;

std::atomic<std::uint32_t> language { kEnglish };

} // namespace

std::uint32_t lcidOfKeyLanguage(std::uint32_t value)
{
    if (value < kKeyLanguages.size())
        return kKeyLanguages[value];
    if (value <= kLargestIndex)
        return kTraditionalChinese;
    return value;
}

std::optional<std::uint32_t> languageOfParam(std::uint32_t value, std::uint32_t option)
{
    switch (option) {
    case kOptionKeyLanguage:
        return lcidOfKeyLanguage(value);
    case kOptionLcid:
        return value;
    default:
        return std::nullopt;
    }
}

void setLanguage(std::uint32_t lcid) { language.store(lcid); }
std::uint32_t currentLanguage() { return language.load(); }

} // namespace z7::pinpad
