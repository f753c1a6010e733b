/*
 * Checks three pad record helpers: the factory PIN test, the default key sizes for each layout,
 * and counting a key table up to its end mark.
 */
#include "pad_records.h"

#include <gtest/gtest.h>

using namespace z7;

TEST(PadRecords, DefaultPinOnlyForExactlyTheFactoryPin)
{
    // Only the eight bytes "52525252" count as the default PIN. A longer, shorter or altered PIN
    // does not, and a length shorter than the text limits the comparison to that length.
    struct Case {
        const char* pin;
        std::size_t length;
        bool isDefault;
    } cases[] = {
        { "52525252", 8, true },
        { "525252525", 9, false },
        { "52525252", 7, false },
        { "5252525", 7, false },
        { "52525253", 8, false },
        { "", 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDefaultPin(reinterpret_cast<const std::uint8_t*>(c.pin), c.length), c.isDefault)
            << c.pin;
}

TEST(PadRecords, KeySizesDefaultByLayout)
{
    PadParam block {};
    // A zero field gets the layout's default, 32 by 28 for Full and 64 by 64 for Numeric, while a
    // field already set keeps its value.
    applyDefaultKeySize(block, pad_key::Full);
    EXPECT_EQ(block.keyWidth, 32);
    EXPECT_EQ(block.keyHeight, 28);
    PadParam numeric {};
    applyDefaultKeySize(numeric, pad_key::Numeric);
    EXPECT_EQ(numeric.keyWidth, 64);
    EXPECT_EQ(numeric.keyHeight, 64);
    PadParam given {};
    given.keyWidth = 40;
    applyDefaultKeySize(given, pad_key::Full);
    EXPECT_EQ(given.keyWidth, 40);
    EXPECT_EQ(given.keyHeight, 28);
}

TEST(PadRecords, TableCountStopsAtTheEndMark)
{
    // An entry with 0xFF in its first two fields ends the table, and a null table counts 0.
    const PadKey empty[] = { { 0xFF, 0xFF, 0, 0, 0, 0, 0, {} } };
    EXPECT_EQ(pad_key::count(empty), 0u);
    const PadKey two[] = { { 0, 0, '1', 0, 0, 0, 1, {} }, { 1, 0, '2', 0, 0, 0, 1, {} },
        { 0xFF, 0xFF, 0, 0, 0, 0, 0, {} } };
    EXPECT_EQ(pad_key::count(two), 2u);
    EXPECT_EQ(pad_key::count(nullptr), 0u);
}
