// The provider module's own PIN dialog: a prompt, a password field, OK and Cancel,
// with its texts from the language files. Runs modally on the calling thread, owned
// by that thread's active window.
#pragma once

#include "key_file.h"
#include "secure_buffer.h"

namespace z7::csp {

using PinBuffer = SecretBytes<vkey::kMaxPin>;

enum class PinDialogResult { Entered, Cancelled, NotShown };

PinDialogResult runPinDialog(PinBuffer& pin);

} // namespace z7::csp
