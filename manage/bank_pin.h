// The PIN a counter application hands to BankLogin, as the bytes the key compares: the
// caller's text in the calling thread's ANSI code page, or the default PIN for an empty
// (or null) text. A text that does not turn into at most 64 bytes exactly (too long, or
// holding a character the code page lacks) is refused rather than cut or substituted:
// a changed PIN would cost the customer a try on the key.
#pragma once

#include "key_session.h"
#include "secure_buffer.h"

#include <oaidl.h>

#include <cstddef>
#include <cstdint>

namespace z7::manage {

class BankPin {
public:
    BankPin() = default;
    BankPin(const BankPin&) = delete;
    BankPin& operator=(const BankPin&) = delete;

    // false: the text is refused and nothing is held.
    bool take(BSTR text);

    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return length_; }

private:
    SecretBytes<kCallerPinCapacity> bytes_; // wiped when the PIN goes
    std::size_t length_ = 0;
};

} // namespace z7::manage
