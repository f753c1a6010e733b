// The string buffers that carry PIN characters: sizing, sharing, and the scrub fill that
// every freed buffer of the scrubbing manager gets.
#include "buffer_mgr.h"
#include "recording_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <vector>

using namespace LGN;
using z7::test::RecordingHeap;

namespace {

// The scrub fill's own rule, step by step: byte i + 1 follows byte i by
// ((address of byte i) + 1) mod 16 + 17.
void expectScrubFill(const std::uint8_t* bytes, std::size_t count, std::uint8_t first)
{
    std::uint8_t v = first;
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(bytes[i], v) << "byte " << i;
        v = static_cast<std::uint8_t>(v + (reinterpret_cast<std::uintptr_t>(bytes + i) + 1) % 16 + 17);
    }
}

} // namespace

TEST(BufferMgr, CapacityIsTheCountWithItsTerminatorRoundedUpToEightLessOne)
{
    const std::pair<int, int> cases[] = { { 0, 7 }, { 1, 7 }, { 6, 7 }, { 7, 7 }, { 8, 15 },
        { 15, 15 }, { 16, 23 }, { 100, 103 }, { -1, -1 }, { INT_MAX, -1 }, { INT_MAX - 8, INT_MAX - 8 } };
    for (const auto& [chars, capacity] : cases)
        EXPECT_EQ(RoundedCapacity(chars), capacity) << chars;

    RecordingHeap heap;
    CLgnBufferMgr mgr(&heap);
    CLgnStringData* data = mgr.Allocate(1, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->nAllocLength, 7);
    EXPECT_EQ(data->nRefs, 1);
    EXPECT_EQ(data->nDataLength, 0);
    EXPECT_EQ(data->pStringMgr, &mgr);
    EXPECT_EQ(heap.live.at(0).bytes, sizeof(CLgnStringData) + 8) << "header, then 8 characters";
    data->Release();
    EXPECT_EQ(heap.freed.size(), 1u);
    EXPECT_EQ(mgr.Allocate(-1, 1), nullptr);
}

TEST(BufferMgr, ScrubFillOfCapacitySevenAtAnAddressEndingInZero)
{
    alignas(256) std::uint8_t bytes[32];
    std::fill(std::begin(bytes), std::end(bytes), 0xEE);
    const std::uint8_t next = ScrubFill(bytes, 7, 0);
    const std::vector<std::uint8_t> filled(bytes, bytes + 7);
    EXPECT_EQ(filled, (std::vector<std::uint8_t> { 0x00, 0x12, 0x25, 0x39, 0x4E, 0x64, 0x7B }));
    EXPECT_EQ(bytes[7], 0xEE) << "only the capacity is filled";
    EXPECT_EQ(next, 0x93) << "the value after the last, which the fill does not hold";

    // 25 bytes from seed 0 end on 0x4E, which byte 4 holds: the next seed mixes in that
    // byte's address, 0x4E + (4 + 63) = 0x91.
    EXPECT_EQ(ScrubFill(bytes, 25, 0), 0x91);
    EXPECT_EQ(bytes[4], 0x4E);
    EXPECT_EQ(bytes[24], 0x34);
}

TEST(BufferMgr, TheScrubbingManagerFillsEveryFreedBufferAndChainsTheSeed)
{
    RecordingHeap heap;
    CLgnBufferMgrSE mgr(&heap);
    EXPECT_EQ(mgr.GetSeed(), 0);
    {
        CLgnString first("7", 1, mgr);
        CLgnString second("secret!", 7, mgr);
        ASSERT_EQ(first.GetLength(), 1);
        EXPECT_STREQ(second.GetString(), "secret!");
        CLgnString shared = second;
        EXPECT_EQ(shared.GetData(), second.GetData()) << "copies share the buffer";
        EXPECT_EQ(second.GetData()->nRefs, 2);
        shared.Empty();
        EXPECT_TRUE(heap.freed.empty()) << "a buffer still held is not freed";
    }
    ASSERT_EQ(heap.freed.size(), 2u) << "one free per buffer, by its last holder";
    EXPECT_EQ(heap.strayFrees, 0);
    // Destroyed in reverse order: "secret!" from seed 0, then "7" from the seed the first
    // fill left. Filling the same bytes again gives the same values and the same next
    // seed, since both depend only on the seed and the addresses.
    auto* firstFreed = const_cast<std::uint8_t*>(heap.freedChars(0));
    auto* secondFreed = const_cast<std::uint8_t*>(heap.freedChars(1));
    expectScrubFill(firstFreed, 7, 0);
    const std::uint8_t between = ScrubFill(firstFreed, 7, 0);
    expectScrubFill(secondFreed, 7, between);
    EXPECT_EQ(mgr.GetSeed(), ScrubFill(secondFreed, 7, between));
}

TEST(BufferMgr, GrowingABufferMovesItAndScrubsTheOldOne)
{
    RecordingHeap heap;
    CLgnBufferMgrSE mgr(&heap);
    CLgnStringData* data = mgr.Allocate(3, 1);
    ASSERT_NE(data, nullptr);
    std::memcpy(data->data(), "PIN", 4);
    data->nDataLength = 3;
    CLgnStringData* grown = mgr.Reallocate(data, 20, 1);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->nAllocLength, 23);
    EXPECT_STREQ(static_cast<const char*>(grown->data()), "PIN");
    ASSERT_EQ(heap.freed.size(), 1u);
    expectScrubFill(heap.freedChars(0), 7, 0);
    EXPECT_EQ(mgr.Reallocate(grown, 20, 2), nullptr) << "another character size";
    grown->Release();
}

TEST(BufferMgr, WithoutMemoryAStringStaysEmpty)
{
    RecordingHeap heap;
    heap.failAllocations = true;
    CLgnBufferMgrSE mgr(&heap);
    CLgnString text("x", 1, mgr);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_STREQ(text.GetString(), "");
    EXPECT_EQ(text.GetData(), nullptr);
    EXPECT_TRUE(CLgnString(nullptr, 3, mgr).IsEmpty());
    EXPECT_TRUE(CLgnString("abc", -1, mgr).IsEmpty());
}
