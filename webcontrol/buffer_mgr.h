// String buffers for text that carries PIN characters. A buffer is a reference-counted
// header followed by its characters, allocated by a buffer manager from a memory manager.
// CLgnBufferMgrSE overwrites every buffer with a changing fill before it frees it, so a
// freed buffer keeps no character it held. No platform code: the process-wide manager
// over the process heap is in process_heap.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace LGN {

// The memory under a buffer manager: a heap.
class ILgnMemMgr {
public:
    // Null when the memory is not there.
    virtual void* Allocate(std::size_t bytes) = 0;
    virtual void Free(void* block) = 0;
    // Null when the block cannot grow (it is then left as it was).
    virtual void* Reallocate(void* block, std::size_t bytes) = 0;
    virtual std::size_t GetSize(void* block) = 0;

protected:
    ~ILgnMemMgr() = default;
};

class CLgnBufferMgr;

// The header in front of a buffer's characters.
struct CLgnStringData {
    CLgnBufferMgr* pStringMgr; // the manager that allocated the buffer and frees it
    int nDataLength; // characters in use, without the terminator
    int nAllocLength; // capacity in characters, without the terminator
    long nRefs; // holders of the buffer
    int nCharSize; // bytes per character

    void* data() { return this + 1; }
    const void* data() const { return this + 1; }
    void AddRef() { ++nRefs; }
    // Drops one holder; the last one hands the buffer back to its manager.
    void Release();
    bool IsShared() const { return nRefs > 1; }
};

// The characters a buffer for `nChars` characters has room for: `nChars` plus the
// terminator rounded up to a multiple of 8, less the terminator. -1 when `nChars` is
// negative or the buffer could not be sized.
int RoundedCapacity(int nChars);

// Allocates and frees buffers from a memory manager, which must outlive it.
class CLgnBufferMgr {
public:
    explicit CLgnBufferMgr(ILgnMemMgr* pMemMgr)
        : m_pMemMgr(pMemMgr)
    {
    }
    CLgnBufferMgr(const CLgnBufferMgr&) = delete;
    CLgnBufferMgr& operator=(const CLgnBufferMgr&) = delete;
    virtual ~CLgnBufferMgr() = default;

    // A buffer of one holder and no characters in use, with room for at least `nChars`
    // characters of `nCharSize` bytes (and a terminator); null on failure.
    CLgnStringData* Allocate(int nChars, int nCharSize);
    // Hands a buffer back to the memory manager (called by its last holder).
    virtual void Free(CLgnStringData* pData);
    // The buffer with room for at least `nChars` characters; null on failure, when the
    // old buffer is left as it was.
    virtual CLgnStringData* Reallocate(CLgnStringData* pData, int nChars, int nCharSize);

    ILgnMemMgr* GetMemMgr() const { return m_pMemMgr; }

protected:
    ILgnMemMgr* m_pMemMgr;
};

// Fills `count` bytes from `bytes` on with the scrub sequence that starts at `seed`: byte
// i gets v, and then v = v + ((address of byte i) + 1) mod 16 + 17 (mod 256). Then looks
// for the last v in the bytes: found at address p, the next seed is v + (p + 63) mod 256,
// otherwise v. Returns the next seed. The stores and the read-back are not elided.
std::uint8_t ScrubFill(std::uint8_t* bytes, std::size_t count, std::uint8_t seed);

// The buffer manager for PIN text: freeing (and moving, when a buffer grows) scrubs the
// buffer's characters first with ScrubFill, each fill starting at the seed the one
// before left.
class CLgnBufferMgrSE : public CLgnBufferMgr {
public:
    using CLgnBufferMgr::CLgnBufferMgr;

    void Free(CLgnStringData* pData) override;
    // Never grows a buffer in place: copies to a new buffer and scrubs the old one.
    CLgnStringData* Reallocate(CLgnStringData* pData, int nChars, int nCharSize) override;

    std::uint8_t GetSeed() const { return m_seed; }

private:
    void Scrub(CLgnStringData* pData);

    std::uint8_t m_seed = 0;
};

// A narrow string whose buffer comes from a buffer manager; copies share the buffer.
// The text is fixed when the string is made.
class CLgnString {
public:
    CLgnString() noexcept = default;
    // `length` characters of `text`; the string stays empty when the buffer cannot be had.
    CLgnString(const char* text, int length, CLgnBufferMgr& mgr);
    CLgnString(const CLgnString& other) noexcept;
    CLgnString& operator=(const CLgnString& other) noexcept;
    CLgnString(CLgnString&& other) noexcept;
    CLgnString& operator=(CLgnString&& other) noexcept;
    ~CLgnString() { Empty(); }

    // Releases the buffer (the last holder frees it through its manager).
    void Empty() noexcept;

    bool IsEmpty() const { return GetLength() == 0; }
    int GetLength() const { return m_pData ? m_pData->nDataLength : 0; }
    // The characters with their terminator; "" when empty.
    const char* GetString() const;
    char operator[](int index) const { return GetString()[index]; }
    // The buffer, or null for a string without one.
    const CLgnStringData* GetData() const { return m_pData; }

private:
    CLgnStringData* m_pData = nullptr;
};

} // namespace LGN
