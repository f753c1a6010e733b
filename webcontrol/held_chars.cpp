/*
 * Holds a PIN field's characters as a vector of one-character strings from the given buffer
 * manager, and applies typing, erasing and deleting to them. Positions are clamped to the held
 * size before any change. copyTo gives the characters out as raw bytes or appends them to a
 * CBYTEList.
 */
#include "held_chars.h"

#include "byte_list.h"

#include <algorithm>
#include <new>

namespace z7::web {

bool HeldChars::type(std::size_t start, std::size_t end, char c, std::size_t limit)
{
    // After clamping, start <= end <= size whatever the caller passed.
    start = std::min(start, chars_.size());
    end = std::min(std::max(start, end), chars_.size());
    // The limit only stops insertions; replacing a selection never grows the count.
    if (start == end && chars_.size() >= limit)
        return false;
    // The string is built before anything changes, so an empty one ends the call with the
    // characters intact.
    LGN::CLgnString held(&c, 1, mgr_);
    if (held.IsEmpty())
        return false;
    try {
        // Reserving first means the erase and insert that follow cannot fail halfway and lose the
        // erased characters.
        chars_.reserve(chars_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    erase(start, end);
    chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(start), std::move(held));
    return true;
}

void HeldChars::erase(std::size_t start, std::size_t end)
{
    start = std::min(start, chars_.size());
    end = std::min(std::max(start, end), chars_.size());
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(start),
        chars_.begin() + static_cast<std::ptrdiff_t>(end));
}

std::optional<std::size_t> HeldChars::deletion(std::size_t caret, int offset) const
{
    // For example caret 3 and offset -1 give 2; a backspace at caret 0 gives nullopt.
    if (offset < 0 && caret < static_cast<std::size_t>(-offset))
        return std::nullopt;
    const std::size_t position = offset < 0 ? caret - static_cast<std::size_t>(-offset)
                                            : caret + static_cast<std::size_t>(offset);
    if (position >= chars_.size())
        return std::nullopt;
    return position;
}

std::size_t HeldChars::copyTo(std::uint8_t* bytes, std::size_t capacity) const
{
    // A null `bytes` copies nothing and returns 0.
    const std::size_t count = bytes ? std::min(capacity, chars_.size()) : 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(chars_[i][0]);
    return count;
}

std::size_t HeldChars::copyTo(CBYTEList& list) const
{
    std::size_t count = 0;
    for (const auto& held : chars_) {
        // Stops at the first failed append, so the list holds a prefix of the characters.
        if (!list.AddTail(static_cast<std::uint8_t>(held[0])))
            break;
        ++count;
    }
    return count;
}

} // namespace z7::web
