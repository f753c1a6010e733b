// PIN verification, with the forced change of a factory PIN, and PIN change. The PIN pad
// library asks for the PINs and calls the token library itself.
#include "busy_flag.h"
#include "text_keys.h"
#include "ushield_setting.h"

namespace z7::tool {
namespace {

// The factory-PIN notice and the change it forces set the pad's language with option 0.
constexpr std::uint32_t kFactoryPinOption = 0;

} // namespace

TokenResult CUShieldSetting::runPinOperation(
    PadIndicatorBinding& pad, PadUseType use, std::uint32_t option)
{
    void* tokenFunction = use == PadUseCheckPin ? reinterpret_cast<void*>(token().login)
                                                : reinterpret_cast<void*>(token().changePin);
    pad.setLanguage(languageId_, option);
    return pad.run(use, key_->slot(), token::kUserPin, tokenFunction);
}

// Each operation ends after any dialog once the page no longer holds the key it started
// on (operation_key.h): what the PIN pad did, it did on that key; no refresh, outcome or
// further PIN entry goes to another one.

void CUShieldSetting::verifyPin()
{
    if (!key_ || busyFlag())
        return;
    const BusyScope busy;
    const OperationKey started(key_);
    PadIndicatorBinding pad(pinpadModule_.c_str());
    const TokenResult result = runPinOperation(pad, PadUseCheckPin, kPadLanguageId);
    if (!holds(started) || result == token::kUserCancelled)
        return;
    if (result != token::kOk) {
        showOutcome(text_key::kVerifyPin, false);
        return;
    }
    if (pad.defaultPinEntered()) {
        forceNewPin(pad, started);
        return;
    }
    refreshKey();
    showOutcome(text_key::kVerifyPin, true);
}

// The key still has its factory PIN, which the tool does not accept: tell the user and
// have the PIN changed at once. The device information is not read again here.
void CUShieldSetting::forceNewPin(PadIndicatorBinding& pad, const OperationKey& started)
{
    showMessage(kFactoryPinOption, texts_.text(languageId_, text_key::kDefaultPin),
        texts_.text(languageId_, text_key::kDefaultPinIsInvalid));
    if (!holds(started))
        return;
    const TokenResult result = runPinOperation(pad, PadUseChangePin, kFactoryPinOption);
    if (!holds(started) || result == token::kUserCancelled)
        return;
    const std::wstring caption = texts_.text(languageId_, text_key::kChangePin);
    const std::wstring word
        = texts_.text(languageId_, result == token::kOk ? text_key::kSuccess : text_key::kFail);
    showMessage(kPadLanguageId, caption, caption + word);
}

void CUShieldSetting::changePin()
{
    if (!key_ || busyFlag())
        return;
    const BusyScope busy;
    const OperationKey started(key_);
    PadIndicatorBinding pad(pinpadModule_.c_str());
    const TokenResult result = runPinOperation(pad, PadUseChangePin, kPadLanguageId);
    if (!holds(started) || result == token::kUserCancelled)
        return;
    if (result == token::kOk)
        refreshKey();
    showOutcome(text_key::kChangePin, result == token::kOk);
}

} // namespace z7::tool
