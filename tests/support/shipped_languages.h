// The languages the suite ships: the key's language table in its order (tag, language
// identifier) and the name under which the tool's selector offers each one.
#pragma once

#include <array>
#include <cstdint>

namespace z7::test {

struct ShippedLanguage {
    const char* tag;
    std::uint32_t id;
    const wchar_t* name;
};

inline constexpr std::array<ShippedLanguage, 11> kShippedLanguages = { {
    { "zh_CN", 2052, L"简体中文" },
    { "en_US", 1033, L"English" },
    { "zh_TW", 1028, L"繁體中文" },
    { "ru_RU", 1049, L"Русский" },
    { "fr_FR", 1036, L"Français" },
    { "id_ID", 1057, L"Bahasa Indonesia" },
    { "ja_JP", 1041, L"日本語" },
    { "de_DE", 1031, L"Deutsch" },
    { "ar_SA", 1025, L"العربية" },
    { "ko_KR", 1042, L"한국어" },
    { "kk_KZ", 1087, L"Қазақ тілі" },
} };

} // namespace z7::test
