// Texts the pages build from language texts and key data: outcome lines, a language
// text's one placeholder, ampersands for dialog text, the label edit record and the
// numbers of the key information view. No platform code.
#pragma once

#include "pad_dialogs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace z7::tool {

// "<caption> <word>": an operation's caption followed by its outcome word.
std::wstring outcomeText(const std::wstring& caption, const std::wstring& word);

// `format` with its first "%s" replaced by `value`; a format without "%s" comes back
// unchanged. Nothing else in `format` is interpreted (language texts are never handed
// to printf). At most `maxChars` characters are kept.
std::wstring fillPlaceholder(const std::wstring& format, const std::wstring& value,
    std::size_t maxChars = std::wstring::npos);

// Every "&" doubled, so that a dialog shows it rather than underlining the next character.
std::wstring doubleAmpersands(const std::wstring& text);

// The label record of the PIN pad library's label dialog: the key's 32 label bytes
// (UTF-8) in a 40-byte buffer.
inline constexpr std::size_t kLabelBytes = 32;
using LabelRecord = std::array<char, kPadLabelRecordBytes>;

// The record to edit: the 32 label bytes of a device record with their trailing blanks
// (and padding zeros) turned into zero bytes.
LabelRecord labelForEdit(const std::uint8_t* label);
// The edited label padded with blanks from its first zero byte up to 32 bytes; a label
// of 32 bytes stays as it is.
void padLabel(LabelRecord& record);

// "<n> bytes" for the sum of the two memory sizes of a key.
std::wstring capacityText(std::uint32_t memory1, std::uint32_t memory2);
// The count of the key information view as a plain number.
std::wstring countText(std::uint8_t count);

} // namespace z7::tool
