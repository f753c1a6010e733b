// The pad's own messages during a PIN entry (a wrong PIN with the tries left, a key the
// wrong PIN has just locked, a key that was locked already), in the language in force.
// Shown in the pad's message dialog with the PIN entry's title, or only recorded in
// scripted mode; either way one line goes to shown.log:
//
//   notice<TAB>kind=wrong-pin|now-locked|locked<TAB>tries=<n><TAB>caption=<text><TAB>text=<text>
#pragma once

#include "pin_entry.h"

#include <string>

namespace z7::pinpad {

// The text of a notice, from section PINPAD of the language in force.
std::wstring noticeText(const PinNotice& notice);

// Tells the user: a modal message with an OK button, or nothing but the log line in
// scripted mode.
void tellUser(PadUseType use, const PinNotice& notice);

} // namespace z7::pinpad
