/*
 * Rates a PIN from running flags and its first and last characters, so each add is constant work
 * and no earlier character is kept.
 */
#include "pin_strength.h"

namespace z7::web {

void PinStrengthScan::add(std::uint8_t c)
{
    if (count_ == 0) {
        first_ = c;
    } else {
        allEqual_ = allEqual_ && c == first_;
        ascending_ = ascending_ && c == last_ + 1;
        descending_ = descending_ && c + 1 == last_;
    }
    last_ = c;
    ++count_;
    digit_ = digit_ || (c >= '0' && c <= '9');
    upper_ = upper_ || (c >= 'A' && c <= 'Z');
    lower_ = lower_ || (c >= 'a' && c <= 'z');
}

PinStrength PinStrengthScan::result() const
{
    if (count_ == 0)
        return PinStrength::None;
    if (allEqual_ || ascending_ || descending_)
        return PinStrength::Weak;
    // Example: "abC9" has all three classes and no run, so it is Strong. "abcd" is Weak at the run
    // check, and a single character is Weak through allEqual_.
    const int classes = int { digit_ } + int { upper_ } + int { lower_ };
    if (classes == 3)
        return PinStrength::Strong;
    return classes == 2 ? PinStrength::Medium : PinStrength::Weak;
}

PinStrength ratePin(const std::uint8_t* chars, std::size_t length)
{
    PinStrengthScan scan;
    for (std::size_t i = 0; i < length; ++i)
        scan.add(chars[i]);
    return scan.result();
}

} // namespace z7::web
