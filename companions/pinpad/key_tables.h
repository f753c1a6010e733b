// The key tables the library hands out through Pinpad_GetKeyInfo, and the reading of a
// table (its own or a caller's) for the on-screen keys of the PIN entry dialog.
#pragma once

#include "pad_records.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace z7::pinpad {

// Layout 1 numeric pad, 2 full keyboard, 3 a single Enter key, 999 an empty table;
// null for any other number. The tables are static and live as long as the module.
const PadKey* keyTable(std::uint32_t layout);

// The layout whose default key size a table gets: numeric for a table of digits
// without letters, full keyboard otherwise.
std::uint32_t layoutOfTable(const PadKey* keys);

// The label kind of a key without shifted text (the text field as a number).
std::uint64_t labelKind(const PadKey& key);
// The shifted (upper-case) text of a key with flags 0x80, else null.
const char* shiftedText(const PadKey& key);
// The language-file key of a label of kind 1 ("PAD_ENTER", ...); null when the key
// has no such label.
const wchar_t* labelTextKey(const PadKey& key);

// A copy of the table's keys (without the end record) where the digits change places
// among the digit positions and the letters among the letter positions; `random(n)`
// returns a number below n.
std::vector<PadKey> shuffledKeys(
    const PadKey* table, const std::function<std::uint32_t(std::uint32_t)>& random);

} // namespace z7::pinpad
