// The characters of the secure PIN field: typing over the selection, the text limit,
// deleting, copying out, and clearing into scrubbed buffers. Also the byte list the pad
// rates a PIN in.
#include "byte_list.h"
#include "held_chars.h"
#include "recording_heap.h"

#include <gtest/gtest.h>

#include <string>

using namespace z7::web;
using z7::test::RecordingHeap;

namespace {

// Copies up to 64 bytes out and keeps only the count copyTo reports, so comparisons see exactly
// the held characters.
std::string heldText(const HeldChars& held)
{
    std::uint8_t bytes[64] = {};
    const std::size_t count = held.copyTo(bytes, sizeof bytes);
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

// Members are built in declaration order: the recording heap first, then the scrubbing manager
// using it, then the held characters taking buffers from that manager. This lets each test inspect
// every free.
class Held : public ::testing::Test {
protected:
    // Start and end both equal the current size, an empty selection at the end, so each character
    // is appended under the given limit.
    void typeAll(const std::string& text, std::size_t limit = 30)
    {
        for (const char c : text)
            held.type(held.size(), held.size(), c, limit);
    }

    RecordingHeap heap;
    LGN::CLgnBufferMgrSE mgr { &heap };
    HeldChars held { mgr };
};

} // namespace

// At the limit, an empty selection is refused wherever it sits. Replacing a one-character
// selection keeps the count at 30, so it is taken. deletion(30, -1) gives 29, the character before
// the caret; erasing it makes room for one more.
TEST_F(Held, TheThirtyFirstCharacterIsRefusedAtLimitThirtyAndTakenAfterABackspace)
{
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    typeAll(thirty);
    ASSERT_EQ(held.size(), 30u);
    EXPECT_FALSE(held.type(30, 30, 'X', 30));
    EXPECT_FALSE(held.type(5, 5, 'X', 30)) << "nor anywhere else with an empty selection";
    EXPECT_EQ(heldText(held), thirty);
    EXPECT_TRUE(held.type(5, 6, 'X', 30)) << "typing over a selection keeps the count";
    const auto back = held.deletion(30, -1);
    ASSERT_EQ(back, 29u);
    held.erase(*back, *back + 1);
    EXPECT_TRUE(held.type(29, 29, '!', 30));
    EXPECT_EQ(heldText(held), "abcdeXghijklmnopqrstuvwxyz012!");
}

// Trace: over 123456, the selection 1 to 4 drops 234 for a, giving 1a56. Positions 99 and 120
// clamp to the end and append. Start 4 with end 2 inserts at 4. An erase end past the size is
// clamped too.
TEST_F(Held, TypingReplacesTheSelectionAndClampsPositionsToTheHeldCharacters)
{
    typeAll("123456");
    EXPECT_TRUE(held.type(1, 4, 'a', 30));
    EXPECT_EQ(heldText(held), "1a56");
    EXPECT_TRUE(held.type(0, 0, 'b', 30));
    EXPECT_EQ(heldText(held), "b1a56");
    EXPECT_TRUE(held.type(99, 120, 'c', 30)) << "beyond the end: appended";
    EXPECT_EQ(heldText(held), "b1a56c");
    EXPECT_TRUE(held.type(4, 2, 'd', 30)) << "an inverted selection counts as empty";
    EXPECT_EQ(heldText(held), "b1a5d6c");
    held.erase(5, 100);
    EXPECT_EQ(heldText(held), "b1a5d");
    EXPECT_FALSE(held.type(0, 0, 'e', 0)) << "limit 0 takes nothing";
}

// Offset -1 names the character before the caret and 0 the one at it. Any position outside 0 to
// size - 1, or a caret past the end, gives no position.
TEST_F(Held, DeletionsOutsideTheHeldCharactersDoNothing)
{
    typeAll("abc");
    struct Case {
        std::size_t caret;
        int offset;
        std::optional<std::size_t> position;
    } cases[] = {
        { 0, -1, std::nullopt }, { 1, -1, 0 }, { 3, -1, 2 }, { 4, -1, std::nullopt },
        { 0, 0, 0 }, { 2, 0, 2 }, { 3, 0, std::nullopt }, { 99, 0, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(held.deletion(c.caret, c.offset), c.position) << c.caret << " " << c.offset;
}

// The array copy stops at its capacity and returns the count copied. A null target copies nothing.
// The list copy appends all held characters after what the list already holds.
TEST_F(Held, CopiesStopAtTheirCapacityAndTheList)
{
    typeAll("Pin42");
    std::uint8_t bytes[3] = {};
    EXPECT_EQ(held.copyTo(bytes, 3), 3u);
    EXPECT_EQ(std::string(bytes, bytes + 3), "Pin");
    EXPECT_EQ(held.copyTo(nullptr, 10), 0u);

    CBYTEList list;
    list.AddTail('>');
    EXPECT_EQ(held.copyTo(list), 5u);
    std::string listed;
    for (auto pos = list.GetHeadPosition(); pos;)
        listed += static_cast<char>(list.GetNext(pos));
    EXPECT_EQ(listed, ">Pin42") << "appended at the end, in order";
    EXPECT_EQ(list.GetCount(), 6u);
}

// Seven characters are typed in all and seven frees are recorded, with nothing left live. Each
// freed 7-character buffer starts with the seed left by the free before it, and refilling them in
// order reaches the manager's final seed.
TEST_F(Held, ClearingLeavesEveryCharacterBufferScrubbed)
{
    typeAll("9z9z9z");
    held.type(2, 2, 'Q', 30);
    held.erase(0, 1);
    held.clear();
    EXPECT_EQ(held.size(), 0u);
    ASSERT_EQ(heap.freed.size(), 7u);
    EXPECT_TRUE(heap.live.empty());
    std::uint8_t seed = 0;
    for (std::size_t i = 0; i < heap.freed.size(); ++i) {
        auto* chars = const_cast<std::uint8_t*>(heap.freedChars(i));
        EXPECT_EQ(chars[0], seed) << "buffer " << i << " starts with the seed of its turn";
        seed = LGN::ScrubFill(chars, 7, seed); // the same fill again, for the next seed
    }
    EXPECT_EQ(mgr.GetSeed(), seed);
}

// 25 values go in and come back in the same order. GetNext leaves the position null after the last
// one. After RemoveAll the list is empty and takes new values again.
TEST(ByteList, KeepsOrderAcrossNodeBlocksAndEmptiesForReuse)
{
    CBYTEList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(list.AddTail(static_cast<std::uint8_t>(i * 7)));
    EXPECT_EQ(list.GetCount(), 25u);
    int i = 0;
    for (auto pos = list.GetHeadPosition(); pos; ++i)
        EXPECT_EQ(list.GetNext(pos), static_cast<std::uint8_t>(i * 7));
    EXPECT_EQ(i, 25);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(0xFF);
    auto pos = list.GetHeadPosition();
    EXPECT_EQ(list.GetNext(pos), 0xFF);
    EXPECT_EQ(pos, nullptr);
}
