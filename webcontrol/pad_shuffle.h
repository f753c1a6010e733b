// Shuffling of the soft keyboard: digit keys change places among the digit positions and
// letter keys among the letter positions; every other key stays where the table puts
// it. Each arrangement is drawn afresh from a random source (the system's
// cryptographic one in the control), so that neither the time nor an earlier
// arrangement tells where a character is. No platform code.
#pragma once

#include "pad_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace z7::web {

// Fills `size` bytes with random bytes; false when the source fails.
using RandomBytes = std::function<bool(void* out, std::size_t size)>;

// A number below `bound` (at least 1), every value equally likely: 32-bit draws that
// would favour the low values are drawn again. nullopt when the source fails.
std::optional<std::uint32_t> uniformBelow(std::uint32_t bound, const RandomBytes& random);

// One slot of a shuffle table: the table index of the key whose face is shown, and the
// position (table index) that shows it.
struct ShuffleSlot {
    std::int32_t source = 0;
    std::int32_t position = 0;
};

class PadShuffle {
public:
    static constexpr std::size_t kDigitSlots = 10;
    static constexpr std::size_t kLetterSlots = 26;

    // Counts the keys of `table` (up to its end record, at most 128) and puts every
    // digit key and every letter key, in table order, into the next slot of its class
    // with itself as source. A class with more keys than slots starts again at slot 0.
    std::size_t load(const PadKey* table);

    // Draws a new arrangement: a uniform permutation of the filled digit slots' sources
    // and one of the filled letter slots'. On a failing source the arrangement is left
    // as it was and false is returned.
    bool shuffle(const RandomBytes& random);

    // The table index of the key whose face position `position` shows: itself for a
    // fixed key, the shuffled source for a digit or letter position.
    std::size_t faceOf(std::size_t position) const;

private:
    static bool permute(ShuffleSlot* slots, std::size_t filled, const RandomBytes& random);

    std::size_t count_ = 0;
    ShuffleSlot digits_[kDigitSlots] = {};
    ShuffleSlot letters_[kLetterSlots] = {};
    std::size_t digitFill_ = 0;
    std::size_t letterFill_ = 0;
};

} // namespace z7::web
