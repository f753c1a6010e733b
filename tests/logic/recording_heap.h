// A memory manager for the buffer managers under test: it hands out real memory and,
// when a block is freed, keeps it (until the heap goes) so that a test can read back
// what the buffer manager left in it.
#pragma once

#include "buffer_mgr.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace z7::test {

class RecordingHeap final : public LGN::ILgnMemMgr {
public:
    struct Block {
        void* address;
        std::size_t bytes;
    };

    RecordingHeap() = default;
    RecordingHeap(const RecordingHeap&) = delete;
    RecordingHeap& operator=(const RecordingHeap&) = delete;
    ~RecordingHeap()
    {
        for (const Block& block : freed)
            std::free(block.address);
        for (const Block& block : live)
            std::free(block.address);
    }

    void* Allocate(std::size_t bytes) override
    {
        if (failAllocations)
            return nullptr;
        void* block = std::malloc(bytes);
        if (block)
            live.push_back({ block, bytes });
        return block;
    }
    void Free(void* block) override
    {
        for (auto it = live.begin(); it != live.end(); ++it) {
            if (it->address == block) {
                freed.push_back(*it);
                live.erase(it);
                return;
            }
        }
        ++strayFrees;
    }
    void* Reallocate(void* block, std::size_t bytes) override
    {
        void* moved = Allocate(bytes);
        if (!moved)
            return nullptr;
        std::memcpy(moved, block, std::min(bytes, GetSize(block)));
        Free(block);
        return moved;
    }
    std::size_t GetSize(void* block) override
    {
        for (const Block& b : live)
            if (b.address == block)
                return b.bytes;
        return 0;
    }

    // The characters of a freed buffer (after its header), as the manager left them.
    const std::uint8_t* freedChars(std::size_t index) const
    {
        return static_cast<const std::uint8_t*>(freed.at(index).address) + sizeof(LGN::CLgnStringData);
    }

    std::vector<Block> live;
    std::vector<Block> freed;
    int strayFrees = 0;
    bool failAllocations = false;
};

} // namespace z7::test
