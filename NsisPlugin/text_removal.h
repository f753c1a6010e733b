// Cutting every occurrence of a text out of a file's content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plw {

// Removes a text from content in place, the content arriving in pieces (as a file is
// read). The result is that of searching the whole content from its start, removing the
// first occurrence and searching again from the start until the text no longer occurs,
// so pieces that join up after a removal are removed too; but it takes one pass: the
// kept bytes form a stack that a matching automaton follows, and a match at its top is
// popped at once. Zero bytes are content like any other. An empty text removes nothing.
class TextRemover {
public:
    // `data` receives the content; the kept bytes are gathered at its start.
    TextRemover(char* data, std::string_view text);

    // data[0, available) has arrived; `last` says that nothing more will. Works through
    // as much as can be decided now.
    void advance(std::size_t available, bool last);

    // The length of the content kept at the start of `data` (all of it once the last piece
    // has been worked through).
    std::size_t kept() const { return kept_; }

private:
    std::uint32_t step(std::uint32_t state, char c) const;
    const char* find(const char* from, const char* end) const;
    std::uint32_t stateOfKept() const;

    char* data_;
    std::string_view text_;
    std::vector<std::uint32_t> next_; // the automaton: state * 256 + byte
    std::array<std::uint32_t, 256> skip_ {}; // Horspool's shifts, as long as the text
    std::size_t kept_ = 0;
    std::size_t read_ = 0;
    std::uint32_t state_ = 0;
};

// The whole content at once; returns its new length.
std::size_t removeAllOccurrences(char* data, std::size_t size, std::string_view text);

} // namespace plw
