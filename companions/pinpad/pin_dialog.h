// The interactive PIN entry dialog: masked fields for the PIN(s) of the use type, the
// allowed length, and on-screen keys from the caller's key table (digits and letters
// shuffled each time). OK stays disabled until every field holds a PIN of allowed
// length and characters; a new PIN must be typed twice alike.
#pragma once

#include "pin_entry.h"

namespace z7::pinpad {

// PIN entry ends with a time-out when no key was pressed for this long.
inline constexpr unsigned kIdleTimeoutMs = 120 * 1000;

PromptEnd askPinsInteractively(const PinRequest& request, EnteredPins& pins);

} // namespace z7::pinpad
