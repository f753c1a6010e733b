// The process heap as the memory of buffer managers, and the process-wide scrubbing
// buffer manager over it that every string carrying PIN characters comes from.
#pragma once

#include "buffer_mgr.h"

namespace LGN {

class CLgnProcessHeap final : public ILgnMemMgr {
public:
    void* Allocate(std::size_t bytes) override;
    void Free(void* block) override;
    void* Reallocate(void* block, std::size_t bytes) override;
    std::size_t GetSize(void* block) override;
};

// Made on first use (under a once-only guard), destroyed at process exit.
CLgnBufferMgrSE& GetSecureBufferMgr();

} // namespace LGN
