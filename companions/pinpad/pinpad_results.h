// Results of the PIN pad library besides the token library's own (token_abi.h).
#pragma once

#include "token_abi.h"

#include <cstdint>

namespace z7::pinpad {

inline constexpr TokenResult kOk = token::kOk;
inline constexpr TokenResult kBadParameter = 0xE0110002; // null pointer, unknown number or use type
inline constexpr TokenResult kNotFound = 0xE0110007; // no such text or dialog section
inline constexpr TokenResult kTimeout = token::kTimeout; // PIN entry: no key pressed in time
inline constexpr TokenResult kCancelled = token::kPadCancelled; // a small dialog was cancelled
inline constexpr TokenResult kUserCancelled = token::kUserCancelled; // PIN entry cancelled (-100)
inline constexpr TokenResult kNotAvailable = token::kNotAvailable; // not offered / unusable block

} // namespace z7::pinpad
