/*
 * Sends a PIN request either to the queued scripted answers or to the interactive dialog, then
 * logs one shown.log line that records only whether a PIN was given. A dialog that could not be
 * shown returns Failed before anything is logged.
 */
#include "pin_prompt.h"

#include "key_actions.h"
#include "vkey_store.h"

namespace z7::csp {
namespace {

bool scriptedAnswer(PinBuffer& pin)
{
    vkey::performQueuedKeyActions(); // while the prompt stands
    auto answer = vkey::popAnswer();
    if (!answer)
        return false;
    const auto given = scriptedPin(*answer);
    const bool entered = given && pin.assign(given->data(), given->size());
    // The answer, PIN text included, is wiped once copied; an answer not starting with "pin "
    // counts as a cancel.
    secureWipe(answer->data(), answer->size());
    return entered;
}

} // namespace

PinPromptResult askPin(PinPromptRecord record, PinBuffer& pin)
{
    pin.wipe();
    PinPromptResult result;
    if (vkey::scriptedMode()) {
        result = scriptedAnswer(pin) ? PinPromptResult::Entered : PinPromptResult::Cancelled;
    } else {
        switch (runPinDialog(pin)) {
        case PinDialogResult::Entered:
            result = PinPromptResult::Entered;
            break;
        case PinDialogResult::Cancelled:
            result = PinPromptResult::Cancelled;
            break;
        default:
            return PinPromptResult::Failed; // nothing was shown
        }
    }
    record.answered = result == PinPromptResult::Entered;
    vkey::logShown(shownLine(record));
    return result;
}

} // namespace z7::csp
