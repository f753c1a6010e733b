#include "text_removal.h"

#include <algorithm>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define PLW_SSE2_SEARCH 1
#endif

namespace plw {

#if PLW_SSE2_SEARCH
namespace {

bool haveSse2()
{
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return have;
}

// Looks at 16 starting positions at a time: those whose byte is the text's first and
// whose byte length - 1 further on is its last are compared in full. Returns the first
// occurrence (`found`) or where fewer than 16 positions are left to look at.
__attribute__((target("sse2"))) const char* findWide(
    const char* from, const char* end, std::string_view text, bool& found)
{
    found = false;
    const std::size_t length = text.size();
    const __m128i first = _mm_set1_epi8(text.front());
    const __m128i last = _mm_set1_epi8(text.back());
    while (static_cast<std::size_t>(end - from) >= length + 15) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        while (candidates != 0) {
            const char* at = from + __builtin_ctz(candidates);
            // The first and the last byte are known to match.
            if (length <= 2 || std::equal(at + 1, at + length - 1, text.data() + 1)) {
                found = true;
                return at;
            }
            candidates &= candidates - 1;
        }
        from += 16;
    }
    return from;
}

} // namespace
#endif

// The automaton's state is the length of the longest end of the kept bytes that begins
// the text; reaching the text's length means the text ends the kept bytes. The kept bytes
// never contain the text, so that state depends only on their last length - 1 bytes, from
// the first of them that begins the text: after a removal it is found again from those.
//
// While the state is 0 no end of the kept bytes begins the text, so the next match is the
// next occurrence of the text in what is still to be worked through: everything before it
// is kept in one move and the occurrence dropped.

TextRemover::TextRemover(char* data, std::string_view text)
    : data_(data)
    , text_(text)
{
    const std::size_t length = text.size();
    if (length == 0)
        return;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    next_.assign(length * 256, 0);
    next_[byte(0)] = 1;
    std::uint32_t restart = 0;
    for (std::size_t j = 1; j < length; ++j) {
        std::copy_n(&next_[restart * 256], 256, &next_[j * 256]);
        next_[j * 256 + byte(j)] = static_cast<std::uint32_t>(j + 1);
        restart = next_[restart * 256 + byte(j)];
    }
    skip_.fill(static_cast<std::uint32_t>(length));
    for (std::size_t i = 0; i + 1 < length; ++i)
        skip_[byte(i)] = static_cast<std::uint32_t>(length - 1 - i);
}

std::uint32_t TextRemover::step(std::uint32_t state, char c) const
{
    return next_[state * 256 + static_cast<unsigned char>(c)];
}

const char* TextRemover::find(const char* from, const char* end) const
{
#if PLW_SSE2_SEARCH
    if (haveSse2()) {
        bool found = false;
        from = findWide(from, end, text_, found);
        if (found)
            return from;
    }
#endif
    const std::size_t length = text_.size();
    const char last = text_.back();
    while (static_cast<std::size_t>(end - from) >= length) {
        const char c = from[length - 1];
        if (c == last && std::equal(from, from + length - 1, text_.data()))
            return from;
        from += skip_[static_cast<unsigned char>(c)];
    }
    return end;
}

std::uint32_t TextRemover::stateOfKept() const
{
    const char* end = data_ + kept_;
    const char* p = end - std::min(kept_, text_.size() - 1);
    while (p < end && *p != text_[0])
        ++p;
    std::uint32_t state = 0;
    for (; p < end; ++p)
        state = step(state, *p);
    return state;
}

void TextRemover::advance(std::size_t available, bool last)
{
    const std::size_t length = text_.size();
    if (length == 0) {
        kept_ = read_ = available;
        return;
    }
    while (read_ < available) {
        if (state_ == 0) {
            const char* hit = find(data_ + read_, data_ + available);
            std::size_t until = static_cast<std::size_t>(hit - data_);
            if (hit == data_ + available && !last) {
                // An occurrence may begin in the last length - 1 bytes and go on in the
                // next piece: those wait for it.
                until = available >= read_ + length - 1 ? available - (length - 1) : read_;
                if (until == read_)
                    return;
            }
            if (kept_ != read_)
                std::memmove(data_ + kept_, data_ + read_, until - read_);
            kept_ += until - read_;
            read_ = until;
            if (hit != data_ + available)
                read_ += length; // the occurrence
            state_ = stateOfKept();
            continue;
        }
        data_[kept_++] = data_[read_++];
        state_ = step(state_, data_[kept_ - 1]);
        if (state_ == length) {
            kept_ -= length;
            state_ = stateOfKept();
        }
    }
}

std::size_t removeAllOccurrences(char* data, std::size_t size, std::string_view text)
{
    TextRemover remover(data, text);
    remover.advance(size, true);
    return remover.kept();
}

} // namespace plw
