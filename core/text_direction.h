// Which languages are read from right to left. No platform code.
#pragma once

#include <cstdint>

namespace z7 {

// True for a language identifier (LCID or LANGID) of Arabic, Hebrew, Persian or Urdu,
// whatever its country: their windows are laid out mirrored.
constexpr bool readsRightToLeft(std::uint32_t languageId)
{
    switch (languageId & 0x3FF) { // the primary language
    case 0x01: // Arabic
    case 0x0D: // Hebrew
    case 0x20: // Urdu
    case 0x29: // Persian
        return true;
    default:
        return false;
    }
}

} // namespace z7
