/*
 * Checks LanguageTable, which rebuilds its list from numbered name and id readers and returns the
 * language id then in force. Also checks the helpers for list keys, manual file names and reading
 * direction. ListFile serves the readers from a map, giving an empty name or id 0 for an entry it
 * lacks.
 */
#include "language_table.h"
#include "text_direction.h"

#include <gtest/gtest.h>

#include <map>

using namespace z7;

namespace {

// A list file as a map from entry number to (name, id).
struct ListFile {
    std::map<std::size_t, std::pair<std::wstring, std::uint32_t>> entries;
    // The returned reader captures this, so the ListFile must outlive every use of it.
    LanguageTable::NameReader name() const
    {
        return [this](std::size_t i) {
            return entries.count(i) ? entries.at(i).first : std::wstring();
        };
    }
    LanguageTable::IdReader id() const
    {
        return [this](std::size_t i) { return entries.count(i) ? entries.at(i).second : 0u; };
    }
};

} // namespace

TEST(LanguageTable, ListsEntriesInFileOrderAndSelectsTheWantedOne)
{
    ListFile file { { { 0, { L"简体中文", 2052 } }, { 1, { L"English", 1033 } } } };
    LanguageTable table;
    EXPECT_EQ(table.rebuild(file.name(), file.id(), 1033), 1033u);
    ASSERT_EQ(table.entries().size(), 2u);
    EXPECT_EQ(table.entries()[0].name, L"简体中文");
    EXPECT_EQ(table.entries()[1].id, 1033u);
    EXPECT_EQ(table.selected(), 1u);
}

TEST(LanguageTable, SkipsEntriesWithoutNameOrIdAndAllowsGaps)
{
    // Entry 0 has no id and entry 3 no name, so both are dropped. Gaps such as 1 to 6 do not end
    // the list, which reaches entry 39.
    ListFile file { { { 0, { L"No id", 0 } }, { 3, { L"", 1041 } }, { 7, { L"Deutsch", 1031 } },
        { 39, { L"English", 1033 } } } };
    LanguageTable table;
    EXPECT_EQ(table.rebuild(file.name(), file.id(), 1033), 1033u);
    ASSERT_EQ(table.entries().size(), 2u);
    EXPECT_EQ(table.entries()[0].name, L"Deutsch");
    EXPECT_EQ(table.selected(), 1u);
}

TEST(LanguageTable, UnlistedLanguageKeepsTheSelectionAndAnEmptyListHasNone)
{
    ListFile file { { { 0, { L"简体中文", 2052 } }, { 1, { L"English", 1033 } } } };
    LanguageTable table;
    // An unlisted id (1049) selects the first entry, 2052, on the first rebuild. After choose(1),
    // later rebuilds keep index 1.
    EXPECT_EQ(table.rebuild(file.name(), file.id(), 1049), 2052u) << "first entry initially";
    ASSERT_TRUE(table.choose(1));
    EXPECT_EQ(table.rebuild(file.name(), file.id(), 1049), 1033u)
        << "selection kept across rebuilds";

    // choose returns false both for the entry already selected and for an index past the list.
    EXPECT_FALSE(table.choose(1)) << "picking the selected language does nothing";
    EXPECT_FALSE(table.choose(5));
    EXPECT_EQ(table.inForce(), 1033u);

    ListFile empty;
    // An empty list leaves no entries, and rebuild then returns 0.
    EXPECT_EQ(table.rebuild(empty.name(), empty.id(), 1033), 0u);
    EXPECT_TRUE(table.entries().empty());
}

TEST(LanguageTable, KeysAndManualNames)
{
    // The key appends the entry number as two digits. Only 2052 has its own manual; the other ids
    // tried get the English one.
    EXPECT_EQ(languageListKey(L"LangName", 0), L"LangName00");
    EXPECT_EQ(languageListKey(L"LangID", 39), L"LangID39");
    EXPECT_STREQ(manualFileName(2052), L"PLW_Manual_CHS.chm");
    for (std::uint32_t other : { 1033u, 1028u, 0u, 1041u })
        EXPECT_STREQ(manualFileName(other), L"PLW_Manual_EN.chm");
}

TEST(TextDirection, ArabicHebrewPersianAndUrduOfAnyCountryReadRightToLeft)
{
    // Ids of several sublanguages, such as 0x0801 and 0x3801, and one with bits above the low
    // word, 0x00010401, read right to left. 0 and 0x0400 do not.
    for (std::uint32_t id : { 1025u, 0x0801u, 0x3801u, 1037u, 1065u, 1056u, 0x00010401u })
        EXPECT_TRUE(readsRightToLeft(id)) << id;
    for (std::uint32_t id :
        { 2052u, 1033u, 1028u, 1049u, 1036u, 1057u, 1041u, 1031u, 1042u, 1087u, 0u, 0x0400u })
        EXPECT_FALSE(readsRightToLeft(id)) << id;
}
