/*
 * Keeps a list of single bytes, each byte in its own heap allocation, linked through nodes carved
 * out of blocks of kBlockSize. NewNode hands out nodes from a free list and allocates a new block
 * only when that list is empty. AddTail pairs a node with a new byte and links it at the tail, and
 * GetNext walks the links from GetHeadPosition. Nodes never return to the free list one by one:
 * RemoveAll wipes and frees every byte, then frees all blocks and resets the list to empty.
 */
#include "byte_list.h"

#include "secure_buffer.h"

#include <new>

namespace z7::web {

// One allocation of nodes; the blocks form their own singly linked chain so RemoveAll can free
// them.
struct CBYTEList::CBlock {
    CBlock* pNext;
    CNode nodes[kBlockSize];
};

CBYTEList::CNode* CBYTEList::NewNode()
{
    if (!m_pFree) {
        // Value-initialised, so each node's pointers start null before they are threaded onto the
        // free list.
        auto* block = new (std::nothrow) CBlock {};
        if (!block)
            return nullptr;
        block->pNext = m_pBlocks;
        m_pBlocks = block;
        // Threads the block's nodes onto the free list in reverse, so the block's last node is
        // handed out first.
        for (auto& node : block->nodes) {
            node.pNext = m_pFree;
            m_pFree = &node;
        }
    }
    CNode* node = m_pFree;
    m_pFree = node->pNext;
    return node;
}

bool CBYTEList::AddTail(std::uint8_t value)
{
    // The byte is allocated before a node is taken, so a failure at either step leaves the list
    // unchanged.
    auto* byte = new (std::nothrow) std::uint8_t(value);
    if (!byte)
        return false;
    CNode* node = NewNode();
    if (!node) {
        secureWipe(byte, 1);
        delete byte;
        return false;
    }
    // A node from the free list still links to the next free node; clearing pNext ends the list
    // here.
    node->pNext = nullptr;
    node->pData = byte;
    if (m_pTail)
        m_pTail->pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
    ++m_nCount;
    return true;
}

std::uint8_t CBYTEList::GetNext(POSITION& pos) const
{
    // `pos` must not be null: there is no check past the end.
    const std::uint8_t value = *pos->pData;
    pos = pos->pNext;
    return value;
}

void CBYTEList::RemoveAll()
{
    // The bytes go first, while the nodes that point to them still live in their blocks.
    for (CNode* node = m_pHead; node; node = node->pNext) {
        secureWipe(node->pData, 1);
        delete node->pData;
        node->pData = nullptr;
    }
    while (m_pBlocks) {
        CBlock* next = m_pBlocks->pNext;
        delete m_pBlocks;
        m_pBlocks = next;
    }
    m_pHead = m_pTail = m_pFree = nullptr;
    m_nCount = 0;
}

} // namespace z7::web
