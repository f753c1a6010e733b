// Pinpad_ShowDialog: decodes the caller's record, asks (interactively or from the
// scripted answers), carries out what was chosen and logs the prompt.
#pragma once

#include "pad_dialogs.h"

#include <cstdint>

namespace z7::pinpad {

enum DialogNumber : std::uint32_t {
    DialogLabel = PadDialogLabel,
    DialogKeyInfo = PadDialogKeyInfo,
    DialogMessage = PadDialogMessage,
    DialogMode = PadDialogMode,
};

inline constexpr std::size_t kLabelRecordBytes = kPadLabelRecordBytes;
using KeyInfoRecord = PadKeyInfoRecord;
using MessageRecord = PadMessageRecord;
using ModeRecord = PadModeRecord;

TokenResult showDialog(std::uint32_t number, void* record);

} // namespace z7::pinpad
