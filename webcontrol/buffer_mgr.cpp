/*
 * Implements the reference-counted string buffers. CLgnBufferMgr sizes each buffer with
 * RoundedCapacity and bufferBytes, places the header at the start of a block from the memory
 * manager, and frees or resizes it there. CLgnBufferMgrSE overrides freeing and resizing so that
 * each released block is first overwritten by ScrubFill, with the seed carried from one scrub to
 * the next. CLgnString holds one buffer pointer: copies add a holder, moves take the pointer, and
 * Empty releases it, so the last holder's Release reaches the virtual Free of the manager that
 * allocated the buffer.
 */
#include "buffer_mgr.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace LGN {
namespace {

// Bytes of a buffer with `capacity` characters of `charSize` bytes and a terminator,
// header included; 0 when that does not fit in a size.
std::size_t bufferBytes(int capacity, int charSize)
{
    if (capacity < 0 || charSize <= 0)
        return 0;
    const std::size_t chars = static_cast<std::size_t>(capacity) + 1;
    const std::size_t limit = (static_cast<std::size_t>(-1) - sizeof(CLgnStringData));
    // The check uses division so that chars * charSize plus the header cannot wrap; capacity 7
    // with charSize 2 gives the header plus 16 bytes.
    if (chars > limit / static_cast<std::size_t>(charSize))
        return 0;
    return sizeof(CLgnStringData) + chars * static_cast<std::size_t>(charSize);
}

} // namespace

void CLgnStringData::Release()
{
    // Free is virtual, so a buffer from CLgnBufferMgrSE is scrubbed before it goes back to the
    // heap.
    if (--nRefs <= 0)
        pStringMgr->Free(this);
}

int RoundedCapacity(int nChars)
{
    // The upper bound keeps nChars + 8 from overflowing int.
    if (nChars < 0 || nChars > INT_MAX - 8)
        return -1;
    // Adds the terminator and rounds up to a multiple of 8: 5 gives 13 & ~7 = 8, so capacity 7; 8
    // gives 16, so 15; 0 gives 7.
    return ((nChars + 8) & ~7) - 1;
}

CLgnStringData* CLgnBufferMgr::Allocate(int nChars, int nCharSize)
{
    const int capacity = RoundedCapacity(nChars);
    const std::size_t bytes = bufferBytes(capacity, nCharSize);
    if (!bytes || !m_pMemMgr)
        return nullptr;
    void* block = m_pMemMgr->Allocate(bytes);
    if (!block)
        return nullptr;
    // The header is constructed at the start of the block, with no characters in use and one
    // holder.
    auto* data = new (block) CLgnStringData { this, 0, capacity, 1, nCharSize };
    // Zeroing the first character makes the empty buffer a terminated string.
    std::memset(data->data(), 0, static_cast<std::size_t>(nCharSize));
    return data;
}

void CLgnBufferMgr::Free(CLgnStringData* pData)
{
    if (pData)
        m_pMemMgr->Free(pData);
}

CLgnStringData* CLgnBufferMgr::Reallocate(CLgnStringData* pData, int nChars, int nCharSize)
{
    const int capacity = RoundedCapacity(nChars);
    const std::size_t bytes = bufferBytes(capacity, nCharSize);
    // A buffer cannot change its character size; a mismatch fails and leaves the buffer unchanged.
    if (!pData || !bytes || nCharSize != pData->nCharSize)
        return nullptr;
    void* block = m_pMemMgr->Reallocate(pData, bytes);
    if (!block)
        return nullptr;
    auto* data = static_cast<CLgnStringData*>(block);
    data->nAllocLength = capacity;
    // Shrinking below the characters in use cuts the length to the new capacity.
    if (data->nDataLength > capacity)
        data->nDataLength = capacity;
    return data;
}

std::uint8_t ScrubFill(std::uint8_t* bytes, std::size_t count, std::uint8_t seed)
{
    volatile std::uint8_t* fill = bytes;
    std::uint8_t v = seed;
    for (std::size_t i = 0; i < count; ++i) {
        fill[i] = v;
        const auto address = reinterpret_cast<std::uintptr_t>(bytes + i);
        // With seed 0 and byte i at an address ending in hex 0, the next value is 0 + 1 + 17 = 18.
        v = static_cast<std::uint8_t>(v + (address + 1) % 16 + 17);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (fill[i] == v) {
            const auto address = reinterpret_cast<std::uintptr_t>(bytes + i);
            return static_cast<std::uint8_t>(v + (address + 63) % 256);
        }
    }
    return v;
}

void CLgnBufferMgrSE::Scrub(CLgnStringData* pData)
{
    // The whole capacity, in bytes: characters that were once held may lie beyond the
    // current length.
    const std::size_t bytes
        = static_cast<std::size_t>(pData->nAllocLength) * static_cast<std::size_t>(pData->nCharSize);
    // The seed this scrub leaves starts the next one.
    m_seed = ScrubFill(static_cast<std::uint8_t*>(pData->data()), bytes, m_seed);
}

void CLgnBufferMgrSE::Free(CLgnStringData* pData)
{
    if (!pData)
        return;
    // Scrubbed before the base class hands the block back, while the memory is still owned.
    Scrub(pData);
    CLgnBufferMgr::Free(pData);
}

CLgnStringData* CLgnBufferMgrSE::Reallocate(CLgnStringData* pData, int nChars, int nCharSize)
{
    if (!pData || nCharSize != pData->nCharSize)
        return nullptr;
    // Copying to a new buffer instead of resizing the block means the old characters leave only
    // through Free, which scrubs them.
    CLgnStringData* moved = Allocate(nChars, nCharSize);
    if (!moved)
        return nullptr;
    // When the buffer shrinks, the copy is cut to the new capacity.
    const int length = pData->nDataLength < moved->nAllocLength ? pData->nDataLength
                                                                  : moved->nAllocLength;
    std::memcpy(moved->data(), pData->data(),
        static_cast<std::size_t>(length) * static_cast<std::size_t>(nCharSize));
    std::memset(static_cast<char*>(moved->data()) + static_cast<std::size_t>(length) * nCharSize,
        0, static_cast<std::size_t>(nCharSize));
    moved->nDataLength = length;
    // The holders of the old buffer carry over to the new one.
    moved->nRefs = pData->nRefs;
    Free(pData);
    return moved;
}

CLgnString::CLgnString(const char* text, int length, CLgnBufferMgr& mgr)
{
    // A negative length, or a null text with a nonzero length, leaves the string empty with no
    // buffer.
    if (length < 0 || (length > 0 && !text))
        return;
    m_pData = mgr.Allocate(length, 1);
    if (!m_pData)
        return;
    auto* chars = static_cast<char*>(m_pData->data());
    std::memcpy(chars, text, static_cast<std::size_t>(length));
    // The terminator has room because the capacity excludes it.
    chars[length] = '\0';
    m_pData->nDataLength = length;
}

CLgnString::CLgnString(const CLgnString& other) noexcept
    : m_pData(other.m_pData)
{
    if (m_pData)
        m_pData->AddRef();
}

CLgnString& CLgnString::operator=(const CLgnString& other) noexcept
{
    // AddRef comes before Empty, so self-assignment cannot release the buffer it is about to take.
    if (other.m_pData)
        other.m_pData->AddRef();
    Empty();
    m_pData = other.m_pData;
    return *this;
}

CLgnString::CLgnString(CLgnString&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr))
{
}

CLgnString& CLgnString::operator=(CLgnString&& other) noexcept
{
    // Self-move does nothing; without the check, Empty would drop the buffer before it is taken.
    if (this != &other) {
        Empty();
        m_pData = std::exchange(other.m_pData, nullptr);
    }
    return *this;
}

void CLgnString::Empty() noexcept
{
    if (auto* data = std::exchange(m_pData, nullptr))
        data->Release();
}

const char* CLgnString::GetString() const
{
    // A string without a buffer reads as an empty literal, never as null.
    return m_pData ? static_cast<const char*>(m_pData->data()) : "";
}

} // namespace LGN
