// CBYTEList: a list of single bytes, each in its own allocation, in which the PIN pad
// examines a PIN. Nodes come in blocks of ten. Every byte is wiped before it is freed.
// No platform code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace z7::web {

class CBYTEList {
    struct CNode {
        CNode* pNext;
        std::uint8_t* pData;
    };

public:
    // A place in the list; null past the end.
    using POSITION = const CNode*;

    CBYTEList() = default;
    CBYTEList(const CBYTEList&) = delete;
    CBYTEList& operator=(const CBYTEList&) = delete;
    ~CBYTEList() { RemoveAll(); }

    // Appends a copy of `value`; false (and the list unchanged) when memory runs out.
    bool AddTail(std::uint8_t value);
    std::size_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    POSITION GetHeadPosition() const { return m_pHead; }
    // The byte at `pos`; `pos` moves on to the next one.
    std::uint8_t GetNext(POSITION& pos) const;

    // Wipes and frees every byte, then the node blocks.
    void RemoveAll();

private:
    static constexpr std::size_t kBlockSize = 10;
    struct CBlock;

    CNode* NewNode();

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    CNode* m_pFree = nullptr;
    CBlock* m_pBlocks = nullptr;
    std::size_t m_nCount = 0;
};

} // namespace z7::web
