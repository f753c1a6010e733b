/*
 * Serves buffer-manager memory from the Win32 process heap and builds the single scrubbing manager
 * on it.
 */
#include "process_heap.h"

#include <windows.h>

namespace LGN {

void* CLgnProcessHeap::Allocate(std::size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }

void CLgnProcessHeap::Free(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

void* CLgnProcessHeap::Reallocate(void* block, std::size_t bytes)
{
    return block ? HeapReAlloc(GetProcessHeap(), 0, block, bytes) : Allocate(bytes);
}

std::size_t CLgnProcessHeap::GetSize(void* block)
{
    const SIZE_T size = HeapSize(GetProcessHeap(), 0, block);
    // HeapSize reports failure as (SIZE_T)-1, which becomes 0 here.
    return size == static_cast<SIZE_T>(-1) ? 0 : size;
}

CLgnBufferMgrSE& GetSecureBufferMgr()
{
    // heap is constructed before mgr, so at exit it is destroyed after the manager that uses it.
    static CLgnProcessHeap heap;
    static CLgnBufferMgrSE mgr(&heap);
    return mgr;
}

} // namespace LGN
