#include "show_dialog.h"

#include "key_actions.h"
#include "pad_strings.h"
#include "pinpad_results.h"
#include "scripted_answers.h"
#include "small_dialogs.h"
#include "token_logic.h"
#include "vkey_store.h"

#include <cstring>

namespace z7::pinpad {
namespace {

std::string utf8(const wchar_t* text) { return text ? vkey::narrow(text) : std::string(); }
std::wstring wide(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

TokenResult labelDialog(char* record, bool scripted)
{
    const std::string old(record, strnlen(record, kLabelRecordBytes));
    const auto edited = scripted ? scriptedLabel() : editLabel(old);
    TokenResult result = kCancelled;
    std::string now = old;
    if (edited) {
        now = truncateUtf8(*edited, kLabelBytes);
        std::memset(record, 0, kLabelRecordBytes);
        std::memcpy(record, now.data(), now.size());
        result = kOk;
    }
    vkey::logShown(labelLine(old, now, result));
    return result;
}

TokenResult keyInfoDialog(const KeyInfoRecord& record, bool scripted)
{
    vkey::logShown(infoLine(
        utf8(record.label), utf8(record.serial), utf8(record.capacity), utf8(record.count)));
    if (scripted)
        vkey::performQueuedKeyActions(); // while the view stands
    else
        showKeyInfo(
            { wide(record.label), wide(record.serial), wide(record.capacity), wide(record.count) });
    return kOk;
}

TokenResult messageDialog(const MessageRecord& record, bool scripted)
{
    const bool confirm = record.confirm != 0;
    bool accepted = true;
    if (!scripted)
        accepted = showMessage(wide(record.caption), wide(record.message), confirm);
    else if (confirm)
        accepted = scriptedConfirmation();
    else
        vkey::performQueuedKeyActions(); // while the message stands
    const TokenResult result = !confirm || accepted ? kOk : kCancelled;
    vkey::logShown(messageLine(utf8(record.caption), utf8(record.message), confirm, result));
    return result;
}

TokenResult modeDialog(const ModeRecord& record, bool scripted)
{
    if (!record.manTokenParam)
        return kBadParameter;
    std::uint32_t current = 0;
    const TokenResult read = record.manTokenParam(record.slot, vkey::kParamReadMode, &current);
    if (read != token::kOk)
        return read;
    const auto chosen = scripted ? scriptedMode() : chooseMode(current);
    TokenResult result = kCancelled;
    std::uint32_t mode = current;
    if (chosen) {
        std::uint32_t value = *chosen;
        result = record.manTokenParam(record.slot, vkey::kParamWriteMode, &value);
        if (result == token::kOk)
            mode = *chosen;
    }
    vkey::logShown(modeLine(record.slot, mode, result));
    return result;
}

} // namespace

TokenResult showDialog(std::uint32_t number, void* record)
{
    if (!record)
        return kBadParameter;
    const bool scripted = vkey::scriptedMode();
    switch (number) {
    case DialogLabel:
        return labelDialog(static_cast<char*>(record), scripted);
    case DialogKeyInfo:
        return keyInfoDialog(*static_cast<const KeyInfoRecord*>(record), scripted);
    case DialogMessage:
        return messageDialog(*static_cast<const MessageRecord*>(record), scripted);
    case DialogMode:
        return modeDialog(*static_cast<const ModeRecord*>(record), scripted);
    default:
        return kBadParameter;
    }
}

} // namespace z7::pinpad
