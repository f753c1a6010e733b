// The web control's language and character-set table.
#include "language_tags.h"

#include <gtest/gtest.h>

using namespace z7::web;

// Bit 8 is zh_CN and bit 9 en_US, the only languages with a character set (GBK and UTF-8). In
// 0x0301, bit 0 adds ar_SA, which is listed last because the table puts it after them. Entries are
// joined with "||".
TEST(LanguageTags, ListsFollowTheTableOrderNotTheBitOrder)
{
    struct Case {
        std::uint16_t mask;
        const char* languages;
        const char* charsets;
    } cases[] = {
        { 0x0301, "zh_CN||en_US||ar_SA", "GBK||UTF-8" },
        { 0x0000, "", "" },
        { 0x0200, "en_US", "UTF-8" },
        { 0x0100, "zh_CN", "GBK" },
        { 0x00F8, "", "" }, // bits of no language, no character set
        { 0xFCFF, "zh_TW||ru_RU||fr_FR||id_ID||ja_JP||de_DE||ar_SA||ko_KR||kk_KZ", "" },
        { 0xFFFF, "zh_CN||en_US||zh_TW||ru_RU||fr_FR||id_ID||ja_JP||de_DE||ar_SA||ko_KR||kk_KZ",
            "GBK||UTF-8" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(languageList(c.mask), c.languages) << std::hex << c.mask;
        EXPECT_EQ(charsetList(c.mask), c.charsets) << std::hex << c.mask;
    }
}

// A tag matches only when its whole length equals a table tag, ignoring ASCII case. Trailing
// spaces, embedded or trailing NUL bytes, a prefix, a hyphen and a 1 MiB string all fail. Indices
// are table positions, from 0 for zh_CN to 10 for kk_KZ.
TEST(LanguageTags, TagsMatchIgnoringCaseOverTheirWholeLength)
{
    struct Case {
        std::string text;
        std::optional<std::uint16_t> index;
    } cases[] = {
        { "zh_CN", 0 }, { "EN_us", 1 }, { "KK_KZ", 10 }, { "de_de", 7 }, { "en-US", std::nullopt },
        { "", std::nullopt }, { "en_US ", std::nullopt }, { "en_U", std::nullopt },
        { std::string("en_US\0x", 7), std::nullopt }, { std::string("en_US\0", 6), std::nullopt },
        { std::string(1 << 20, 'e'), std::nullopt },
        { "\xC5N_US", std::nullopt }, // no case folding beyond ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageIndexOfTag(c.text), c.index) << c.text.substr(0, 16);
}

// Indices 0 to 10 give the table's language ids in order. Any index past the table, up to
// 0xFFFFFFFF, gives 1028.
TEST(LanguageTags, IndexToLanguageIdentifier)
{
    const std::uint16_t expected[]
        = { 2052, 1033, 1028, 1049, 1036, 1057, 1041, 1031, 1025, 1042, 1087 };
    for (std::uint32_t i = 0; i < 11; ++i)
        EXPECT_EQ(langIdOfIndex(i), expected[i]) << i;
    EXPECT_EQ(langIdOfIndex(11), 1028);
    EXPECT_EQ(langIdOfIndex(0xFFFF), 1028);
    EXPECT_EQ(langIdOfIndex(0xFFFFFFFF), 1028);
}
