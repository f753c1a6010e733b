// The characters a secure PIN field holds: an ordered array of one-character strings,
// each in its own scrubbing buffer, edited the way the field's selection says. No
// platform code.
#pragma once

#include "buffer_mgr.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace z7::web {

class CBYTEList;

class HeldChars {
public:
    explicit HeldChars(LGN::CLgnBufferMgr& mgr)
        : mgr_(mgr)
    {
    }
    HeldChars(const HeldChars&) = delete;
    HeldChars& operator=(const HeldChars&) = delete;

    std::size_t size() const { return chars_.size(); }

    // Typing `c` over the selection [start, end): an empty selection inserts at start
    // unless `limit` characters are held already; a non-empty one replaces the held
    // characters it covers. Positions beyond the held characters count as the end.
    // False when nothing was inserted.
    bool type(std::size_t start, std::size_t end, char c, std::size_t limit);

    // Removes the held characters of [start, end).
    void erase(std::size_t start, std::size_t end);

    // The position a backspace (offset -1) or a delete (offset 0) removes with the caret
    // at `caret`; nullopt when it lies outside the held characters.
    std::optional<std::size_t> deletion(std::size_t caret, int offset) const;

    // Removes every held character (their buffers are freed, and so scrubbed).
    void clear() { chars_.clear(); }

    // Copies up to `capacity` held characters, one byte each; returns how many.
    std::size_t copyTo(std::uint8_t* bytes, std::size_t capacity) const;
    // Appends every held character to `list`; returns how many were appended.
    std::size_t copyTo(CBYTEList& list) const;

private:
    LGN::CLgnBufferMgr& mgr_;
    std::vector<LGN::CLgnString> chars_;
};

} // namespace z7::web
