// The soft keyboard's built-in key tables, the reading of one key (its label, its
// shifted text) and where a key lies on the keyboard. No platform code.
#pragma once

#include "pad_records.h"

#include <cstdint>
#include <string>

namespace z7::web {

// Label kinds of a key without shifted text (its text field read as a number).
enum PadLabelKind : std::uint64_t {
    PadLabelNone = 0,
    PadLabelByCode = 1,
    PadLabelVoice = 2,
    PadLabelDisplay = 3,
    PadLabelPleasePress = 101,
    PadLabelReady = 102,
    PadLabelFinger = 201,
};

// Layout 1 numeric pad, 2 full keyboard, 3 a single confirmation key, 999 an empty
// table; null for any other number. The tables live as long as the module.
const PadKey* padLayoutTable(std::uint32_t layout);

// The shifted (upper-case) one-character text of a key with flags 0x80, else null.
const char* padShiftedText(const PadKey& key);
// The label kind of a key; PadLabelNone for a key with shifted text.
std::uint64_t padLabelKind(const PadKey& key);
// The language-file key of a key's label ("PAD_ENTER", "PAD_VOICE_F2", ...); empty
// when the key has no label of the language file.
std::wstring padLabelTextKey(const PadKey& key);
// What a key shows when its label does not come from the language file: its code as a
// character, "&" doubled so that it is not taken as a mnemonic.
std::wstring padCodeText(std::uint8_t code);

// A key's rectangle in the pad's client area, for keys `width` x `height` pixels and the
// keyboard's top edge `top`.
struct PadKeyRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
inline constexpr int kPadMargin = 10;
PadKeyRect padKeyRect(const PadKey& key, int width, int height, int top);

} // namespace z7::web
