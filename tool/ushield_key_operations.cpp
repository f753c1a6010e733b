// Renaming the key, its information view and the communication mode switch: dialogs of
// the PIN pad library that need no PIN from the page.
#include "busy_flag.h"
#include "device_record.h"
#include "page_texts.h"
#include "resource.h"
#include "text_keys.h"
#include "ushield_setting.h"

namespace z7::tool {
namespace {

namespace fields = device_record::tool;

} // namespace

// Needs a key list as well as a key, unlike switchMode. The label is edited in the pad's dialog
// and then written through the token library on the key the dialog was opened for.
void CUShieldSetting::changeLabel()
{
    if (!list_ || !key_ || busyFlag())
        return;
    const OperationKey started(key_);
    LabelRecord label = labelForEdit(key_->record() + fields::kLabel);
    {
        // The binding's scope ends at this block, before the label is written to the token.
        PadDialogBinding dialog(pinpadModule_.c_str());
        dialog.setLanguage(languageId_, kPadLanguageId);
        // Any nonzero dialog result ends the operation with nothing written and no message.
        if (dialog.showDialog(PadDialogLabel, label.data()) != 0)
            return;
    }
    padLabel(label);
    // The label was edited for the key the dialog was opened on, and for no other.
    if (!holds(started))
        return;
    // Without a manTokenParam entry the result is kNotAvailable, which is reported as a failure.
    const TokenResult result = token().manTokenParam
        ? token().manTokenParam(key_->slot(), token::kParamLabel, label.data())
        : token::kNotAvailable;
    if (result != token::kUserCancelled) {
        if (result == token::kOk) {
            refreshKey();
            if (onLabelChanged)
                onLabelChanged();
        }
        showOutcome(text_key::kChangeLabel, result == token::kOk);
    }
    // Reached after success, after failure and after the user's cancel of the token call, but not
    // after the early returns above.
    SetFocus(item(IDC_CHANGE_LABEL));
}

void CUShieldSetting::showKeyInformation()
{
    if (!list_ || !key_ || busyFlag())
        return;
    refreshKey();
    // Read after refreshKey, so the view shows the key's current record; the capacity comes from
    // two 32-bit fields.
    const std::uint8_t* record = key_->record();
    const std::wstring label = doubleAmpersands(key_->labelText());
    const std::wstring serial = key_->keyText();
    const std::wstring capacity = capacityText(device_record::read32(record, fields::kMemory1),
        device_record::read32(record, fields::kMemory2));
    const std::wstring count = countText(record[fields::kCount]);
    // The record holds only pointers into the local strings above, which stay alive until
    // showDialog returns.
    PadKeyInfoRecord information { label.c_str(), serial.c_str(), capacity.c_str(), count.c_str() };
    PadDialogBinding dialog(pinpadModule_.c_str());
    dialog.setLanguage(languageId_, kPadLanguageId);
    dialog.showDialog(PadDialogKeyInfo, &information);
}

void CUShieldSetting::switchMode()
{
    if (!key_ || busyFlag())
        return;
    const OperationKey started(key_);
    // The pad calls manTokenParam itself, so unlike changeLabel no key list is needed.
    PadModeRecord mode { key_->slot(), token().manTokenParam };
    std::int32_t shown = 0;
    {
        PadDialogBinding dialog(pinpadModule_.c_str());
        dialog.setLanguage(languageId_, kPadLanguageId);
        shown = dialog.showDialog(PadDialogMode, &mode);
    }
    // The dialog's return value is the token result; here kPadCancelled, not kUserCancelled, marks
    // the cancel.
    const auto result = static_cast<TokenResult>(shown);
    if (!holds(started) || result == token::kPadCancelled)
        return;
    if (result == token::kOk)
        refreshKey();
    showOutcome(text_key::kBotHid, result == token::kOk);
}

} // namespace z7::tool
