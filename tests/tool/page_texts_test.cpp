// Texts the pages build: the edges that the page tests do not reach.
#include "page_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace z7::tool;

namespace {

TEST(PageTextsTest, PlaceholderIsFilledOnceAndTheResultLimited)
{
    struct Case {
        const wchar_t* format;
        std::size_t limit;
        const wchar_t* filled;
    };
    const Case cases[] = {
        { L"Delete \"%s\"?", std::wstring::npos, L"Delete \"Alice\"?" },
        { L"%s%s", std::wstring::npos, L"Alice%s" },
        { L"no placeholder", std::wstring::npos, L"no placeholder" },
        { L"Delete %s now", 9, L"Delete Al" },
        { L"", std::wstring::npos, L"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPlaceholder(c.format, L"Alice", c.limit), c.filled) << c.format;
    EXPECT_EQ(fillPlaceholder(L"%s", std::wstring(300, L'x'), 255).size(), 255u);
}

TEST(PageTextsTest, AmpersandsAreDoubled)
{
    EXPECT_EQ(doubleAmpersands(L"R&D"), L"R&&D");
    EXPECT_EQ(doubleAmpersands(L"&&"), L"&&&&");
    EXPECT_EQ(doubleAmpersands(L"plain"), L"plain");
}

// The label dialog gets the label without its padding and the token library gets 32
// bytes back, blank-padded from the first zero byte; the record's tail stays zero.
TEST(PageTextsTest, LabelRecordLosesAndRegainsItsPadding)
{
    struct Case {
        std::string onKey; // 32 bytes as the device record holds them
        std::string edited; // what the label dialog left in the record
    };
    const Case cases[] = {
        { "My key" + std::string(26, ' '), "My key" },
        { "a  b" + std::string(28, ' '), "a  b" },
        { std::string(32, ' '), "" },
        { "tail zeros" + std::string(22, '\0'), "tail zeros" },
        { std::string(32, 'K'), std::string(32, 'K') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        LabelRecord record = labelForEdit(reinterpret_cast<const std::uint8_t*>(c.onKey.data()));
        EXPECT_EQ(std::string(record.data(), strnlen(record.data(), record.size())), c.edited);
        EXPECT_TRUE(std::all_of(
            record.begin() + c.edited.size(), record.end(), [](char b) { return b == 0; }));
        padLabel(record);
        std::string padded = c.edited + std::string(kLabelBytes - c.edited.size(), ' ');
        EXPECT_EQ(std::string(record.data(), kLabelBytes), padded);
        EXPECT_TRUE(
            std::all_of(record.begin() + kLabelBytes, record.end(), [](char b) { return b == 0; }));
    }
}

} // namespace
