// The strength rating of a PIN as the soft keyboard shows it while the PIN is typed.
// The characters are fed one at a time, so that the rating needs no copy of the PIN.
// No platform code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace z7::web {

enum class PinStrength { None, Weak, Medium, Strong };

class PinStrengthScan {
public:
    void add(std::uint8_t c);
    // None for no character. A PIN of one repeated character or one run of consecutive
    // ascending or descending characters is weak; otherwise digits, upper-case and
    // lower-case letters all present is strong, two of them medium, fewer weak.
    PinStrength result() const;

private:
    std::size_t count_ = 0;
    std::uint8_t first_ = 0;
    std::uint8_t last_ = 0;
    bool digit_ = false;
    bool upper_ = false;
    bool lower_ = false;
    bool allEqual_ = true;
    bool ascending_ = true;
    bool descending_ = true;
};

PinStrength ratePin(const std::uint8_t* chars, std::size_t length);

} // namespace z7::web
