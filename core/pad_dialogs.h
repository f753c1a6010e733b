// The records of the PIN pad library's small dialogs (Pinpad_ShowDialog), in natural
// alignment.
#pragma once

#include "token_abi.h"

#include <cstddef>
#include <cstdint>

namespace z7 {

enum PadDialog : std::uint32_t {
    PadDialogLabel = 6, // char label[40], UTF-8, edited in place
    PadDialogKeyInfo = 7, // PadKeyInfoRecord
    PadDialogMessage = 8, // PadMessageRecord; a declined confirmation answers kPadCancelled
    PadDialogMode = 9, // PadModeRecord; cancel answers kPadCancelled
};

inline constexpr std::size_t kPadLabelRecordBytes = 40;

struct PadKeyInfoRecord {
    const wchar_t* label;
    const wchar_t* serial;
    const wchar_t* capacity;
    const wchar_t* count;
};

struct PadMessageRecord {
    const wchar_t* caption;
    const wchar_t* message;
    std::uint32_t confirm; // 0: information only; 1: the user must confirm
};

struct PadModeRecord {
    std::uint32_t slot;
    QuillT_ManTokenParam_fn manTokenParam;
};

} // namespace z7
