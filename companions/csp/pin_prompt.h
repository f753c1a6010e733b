// Asks the user for the PIN that a private operation on the key needs: through the
// module's PIN dialog, or in scripted mode by taking the next queued answer. Every
// prompt leaves one line in shown.log (never the PIN).
#pragma once

#include "pin_dialog.h"
#include "pin_prompt_text.h"

namespace z7::csp {

enum class PinPromptResult { Entered, Cancelled, Failed };

// `record.answered` is filled in; `pin` holds the PIN only when Entered.
PinPromptResult askPin(PinPromptRecord record, PinBuffer& pin);

} // namespace z7::csp
