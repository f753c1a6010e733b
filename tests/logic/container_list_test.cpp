/*
 * Tests the packed list of container records and the reader paths that name a key. A record is two
 * header bytes, the second holding the name's length, followed by that many name bytes.
 * appendContainerRecord writes into a caller's buffer and advances the caller's running length
 * only when a record is taken. containerNames walks such a buffer back into strings and stops at
 * the first record that runs past the end. containerFilterMatches decides whether a removal filter
 * names one container or every container under a reader path.
 */
#include "cert_logic.h"
#include "container_list.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace z7;

namespace {
const std::uint8_t* bytes(const char* s) { return reinterpret_cast<const std::uint8_t*>(s); }
} // namespace

TEST(ContainerList, RecordsRoundTripAndStopBeforeOneThatDoesNotFit)
{
    // The buffer holds 24 bytes but only 20 are offered. The 0xEE fill shows which bytes were
    // never written.
    std::uint8_t list[24];
    std::memset(list, 0xEE, sizeof list);
    std::size_t length = 0;
    // Each record takes 2 header bytes plus 6 name bytes including the terminator, so two records
    // make 16.
    ASSERT_EQ(appendContainerRecord(list, 20, length, bytes("Box-1"), 6), AppendResult::Appended);
    ASSERT_EQ(appendContainerRecord(list, 20, length, bytes("Box-2"), 6), AppendResult::Appended);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(appendContainerRecord(list, 20, length, bytes("Box-3"), 6), AppendResult::Full)
        << "2 + 6 bytes do not fit in 4";
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(list[16], 0xEE) << "nothing written for the refused record";
    EXPECT_EQ(containerNames(list, length), (std::vector<std::string> { "Box-1", "Box-2" }));

    // A 256-byte name is refused and leaves the length at 0. A 255-byte name is taken, as its
    // 257-byte record fits in 600.
    std::uint8_t longName[256] = {};
    std::size_t other = 0;
    std::uint8_t big[600];
    EXPECT_EQ(
        appendContainerRecord(big, sizeof big, other, longName, 256), AppendResult::NameTooLong)
        << "length must fit one byte";
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(appendContainerRecord(big, sizeof big, other, longName, 255), AppendResult::Appended);
    std::size_t full = 0;
    // Even with only 4 bytes of room the answer is NameTooLong, so the length is checked before
    // the space.
    EXPECT_EQ(appendContainerRecord(list, 4, full, longName, 256), AppendResult::NameTooLong)
        << "a name no record holds is told apart from a full list";
}

TEST(ContainerList, RemovalFilterNamesOneContainerOrAWholeKey)
{
    // Cases: a filter naming a container must equal the whole name, case included. A filter ending
    // in a backslash matches when it is exactly the container's reader prefix. An empty filter
    // matches every container.
    const std::wstring_view container = L"\\\\.\\Korvanet QT01\\PLW-0001";
    struct Case {
        const wchar_t* filter;
        bool matches;
    } cases[] = {
        { L"\\\\.\\Korvanet QT01\\PLW-0001", true },
        { L"\\\\.\\Korvanet QT01\\PLW-000", false }, // a container is named whole
        { L"\\\\.\\Korvanet QT01\\PLW-00010", false },
        { L"\\\\.\\Korvanet QT01\\PLW-0001\\", false },
        { L"\\\\.\\Korvanet qt01\\PLW-0001", false }, // exact, like the provider's names
        { L"\\\\.\\Korvanet QT01\\", true }, // a reader path: every container of the key
        { L"\\\\.\\Korvanet QT0\\", false },
        { L"\\\\.\\Korvanet QT011\\", false },
        { L"", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(containerFilterMatches(c.filter, container), c.matches) << c.filter;
}

// Worked cases: a record claiming 6 bytes with 3 left yields nothing. A second record claiming 9
// bytes with 1 left keeps only the first name. A name stops at its first zero byte. A null list,
// or one byte that cannot hold a header, yields no names.
TEST(ContainerList, MalformedListsEndTheWalk)
{
    const std::uint8_t truncated[] = { 0, 6, 'B', 'o', 'x' };
    EXPECT_TRUE(containerNames(truncated, sizeof truncated).empty());
    const std::uint8_t unterminated[] = { 0, 3, 'A', 'B', 'C', 0, 9, 'x' };
    EXPECT_EQ(
        containerNames(unterminated, sizeof unterminated), (std::vector<std::string> { "ABC" }));
    const std::uint8_t embeddedZero[] = { 0, 4, 'A', 0, 'B', 0 };
    EXPECT_EQ(
        containerNames(embeddedZero, sizeof embeddedZero), (std::vector<std::string> { "A" }));
    EXPECT_TRUE(containerNames(nullptr, 10).empty());
    const std::uint8_t oneByte[] = { 0 };
    EXPECT_TRUE(containerNames(oneByte, 1).empty());
}

TEST(ContainerList, ReaderPaths)
{
    // A slot number or device text is placed between the same prefix and a trailing backslash.
    // That is the form the filter test treats as a whole-key filter.
    EXPECT_EQ(slotReaderPath(3), "\\\\.\\Korvanet QuillToken 3\\");
    EXPECT_EQ(deviceReaderPath("QT2026A1"), "\\\\.\\Korvanet QT2026A1\\");
}
