// Pinpad_ShowDialog: decodes the caller's record, asks (interactively or from the
// scripted answers), carries out what was chosen and logs the prompt.
#pragma once

#include "token_abi.h"

#include <cstdint>

namespace z7::pinpad {

enum DialogNumber : std::uint32_t {
    DialogLabel = 6, // char label[40], UTF-8, edited in place
    DialogKeyInfo = 7, // four const wchar_t*: label, serial, capacity, count
    DialogMessage = 8, // const wchar_t* caption, const wchar_t* message, uint32_t confirm
    DialogMode = 9, // uint32_t slot, QuillT_ManTokenParam_fn
};

inline constexpr std::size_t kLabelRecordBytes = 40;

struct KeyInfoRecord {
    const wchar_t* label;
    const wchar_t* serial;
    const wchar_t* capacity;
    const wchar_t* count;
};

struct MessageRecord {
    const wchar_t* caption;
    const wchar_t* message;
    std::uint32_t confirm;
};

struct ModeRecord {
    std::uint32_t slot;
    QuillT_ManTokenParam_fn manTokenParam;
};

TokenResult showDialog(std::uint32_t number, void* record);

} // namespace z7::pinpad
