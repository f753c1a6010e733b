/*
 * Keeps one slot table per key class, each slot pairing a fixed position with the table index
 * whose face it shows. load seeds every slot with itself, shuffle permutes only the sources, and
 * faceOf reads them back, so positions never move. Until load runs, faceOf returns every position
 * unchanged.
 */
#include "pad_shuffle.h"

#include <algorithm>
#include <utility>

namespace z7::web {

std::optional<std::uint32_t> uniformBelow(std::uint32_t bound, const RandomBytes& random)
{
    if (bound <= 1)
        return 0;
    // The largest multiple of `bound` that 32 bits hold; draws at or above it are redrawn.
    const std::uint64_t span = std::uint64_t { 1 } << 32;
    // Example: bound 10 gives span % 10 = 6, so limit is 4294967290 and the six highest draws are
    // redrawn, leaving 429496729 draws for each remainder.
    const std::uint64_t limit = span - span % bound;
    for (;;) {
        std::uint32_t draw = 0;
        // An empty source function counts as a failing source.
        if (!random || !random(&draw, sizeof draw))
            return std::nullopt;
        if (draw < limit)
            return draw % bound;
    }
}

std::size_t PadShuffle::load(const PadKey* table)
{
    count_ = pad_key::count(table);
    std::fill(std::begin(digits_), std::end(digits_), ShuffleSlot {});
    std::fill(std::begin(letters_), std::end(letters_), ShuffleSlot {});
    digitFill_ = 0;
    letterFill_ = 0;
    std::size_t digits = 0, letters = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // Source and position both start as the key's own index, so an unshuffled slot shows its
        // own face.
        const ShuffleSlot own { static_cast<std::int32_t>(i), static_cast<std::int32_t>(i) };
        if (table[i].shuffleClass == pad_key::Digit)
            digits_[digits++ % kDigitSlots] = own;
        else if (table[i].shuffleClass == pad_key::Letter)
            letters_[letters++ % kLetterSlots] = own;
    }
    // Capping at the slot counts keeps permute and faceOf inside the arrays.
    digitFill_ = std::min(digits, kDigitSlots);
    letterFill_ = std::min(letters, kLetterSlots);
    return count_;
}

bool PadShuffle::permute(ShuffleSlot* slots, std::size_t filled, const RandomBytes& random)
{
    // Fisher-Yates over a copy of the sources, so that a failing source changes nothing.
    std::int32_t sources[kLetterSlots] = {};
    for (std::size_t i = 0; i < filled; ++i)
        sources[i] = slots[i].source;
    // Each step swaps entry i-1 with one drawn from the first i. With 10 digits that makes nine
    // draws, below 10, 9, ..., 2.
    for (std::size_t i = filled; i > 1; --i) {
        const auto j = uniformBelow(static_cast<std::uint32_t>(i), random);
        if (!j)
            return false;
        std::swap(sources[i - 1], sources[*j]);
    }
    for (std::size_t i = 0; i < filled; ++i)
        slots[i].source = sources[i];
    return true;
}

bool PadShuffle::shuffle(const RandomBytes& random)
{
    // Both classes are permuted in copies, which are written back only after both succeed, so a
    // failed letter draw cannot leave the digits shuffled alone.
    ShuffleSlot digits[kDigitSlots];
    std::copy(std::begin(digits_), std::end(digits_), digits);
    if (!permute(digits, digitFill_, random))
        return false;
    ShuffleSlot letters[kLetterSlots];
    std::copy(std::begin(letters_), std::end(letters_), letters);
    if (!permute(letters, letterFill_, random))
        return false;
    std::copy(std::begin(digits), std::end(digits), digits_);
    std::copy(std::begin(letters), std::end(letters), letters_);
    return true;
}

std::size_t PadShuffle::faceOf(std::size_t position) const
{
    const auto find = [position](const ShuffleSlot* slots, std::size_t filled) -> std::size_t {
        for (std::size_t i = 0; i < filled; ++i)
            if (static_cast<std::size_t>(slots[i].position) == position)
                return static_cast<std::size_t>(slots[i].source);
        return position;
    };
    const std::size_t digit = find(digits_, digitFill_);
    // A position belongs to one class only, so a digit whose key stayed put falls through to a
    // letter search that also yields the position.
    return digit != position ? digit : find(letters_, letterFill_);
}

} // namespace z7::web
