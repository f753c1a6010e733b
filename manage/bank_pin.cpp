/*
 * BankPin::take turns a caller's text into the PIN bytes: an empty text gives the default PIN, any
 * other text must narrow in the thread's ANSI code page into the buffer's capacity.
 */
#include "bank_pin.h"

#include "member_call.h"
#include "pad_records.h"
#include "thread_text.h"

namespace z7::manage {

bool BankPin::take(BSTR text)
{
    // Wiped first, so a refused text never leaves an earlier PIN behind.
    bytes_.wipe();
    length_ = 0;
    const std::wstring_view characters = com::bstrText(text);
    if (characters.empty()) {
        bytes_.assign(kDefaultPin, kDefaultPinLength);
        length_ = kDefaultPinLength;
        return true;
    }
    const auto written = com::narrowThreadAnsiInto(characters, bytes_.data(), bytes_.capacity());
    if (!written) {
        bytes_.wipe();
        return false;
    }
    length_ = *written;
    return true;
}

} // namespace z7::manage
