// The web control's fixed table of the key's languages and character sets. The order
// of the table is the order of the lists and the meaning of a language index on the
// key. No platform code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z7::web {

inline constexpr std::size_t kLanguageCount = 11;

struct LanguageTag {
    const char* tag;
    std::uint16_t maskBit;
    std::uint16_t langId;
};

inline constexpr LanguageTag kLanguageTags[kLanguageCount] = {
    { "zh_CN", 0x0100, 2052 },
    { "en_US", 0x0200, 1033 },
    { "zh_TW", 0x0400, 1028 },
    { "ru_RU", 0x0800, 1049 },
    { "fr_FR", 0x1000, 1036 },
    { "id_ID", 0x2000, 1057 },
    { "ja_JP", 0x4000, 1041 },
    { "de_DE", 0x8000, 1031 },
    { "ar_SA", 0x0001, 1025 },
    { "ko_KR", 0x0002, 1042 },
    { "kk_KZ", 0x0004, 1087 },
};

// The language used for an index outside the table.
inline constexpr std::uint16_t kFallbackLangId = 1028;

// "zh_CN||en_US||ar_SA": the tags whose bit is set, in table order; "" for none.
std::string languageList(std::uint16_t mask);
// "GBK||UTF-8": 0x0100 GBK, 0x0200 UTF-8, other bits ignored; "" for none.
std::string charsetList(std::uint16_t mask);
// The index of the tag equal to `text` ignoring (ASCII) case, over all of its bytes;
// nullopt when no tag is equal.
std::optional<std::uint16_t> languageIndexOfTag(std::string_view text);
// The LANGID of a language index; 1028 outside the table.
std::uint16_t langIdOfIndex(std::uint32_t index);

} // namespace z7::web
