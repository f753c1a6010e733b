#include "key_tables.h"

#include <array>
#include <cstring>

namespace z7::pinpad {
namespace {

using namespace pad_key;

constexpr std::uint8_t kLabelByCode = 1;

constexpr std::uint8_t span(std::uint8_t extraColumns, std::uint8_t extraRows = 0)
{
    return static_cast<std::uint8_t>(extraColumns | (extraRows << 4));
}

PadKey endRecord()
{
    PadKey key {};
    key.column = kEndMark;
    key.row = kEndMark;
    return key;
}

PadKey characterKey(
    std::uint8_t column, std::uint8_t row, char code, ShuffleClass shuffle, std::uint8_t extra = 0)
{
    PadKey key {};
    key.column = column;
    key.row = row;
    key.code = static_cast<std::uint8_t>(code);
    key.span = extra;
    key.shuffleClass = shuffle;
    return key;
}

PadKey letterKey(std::uint8_t column, std::uint8_t row, char code, const char* shifted)
{
    PadKey key = characterKey(column, row, code, Letter);
    key.flags = kFlagShiftedText;
    std::memcpy(key.text, &shifted, sizeof shifted);
    return key;
}

PadKey functionKey(std::uint8_t column, std::uint8_t row, std::uint8_t code, std::uint8_t extra = 0)
{
    PadKey key {};
    key.column = column;
    key.row = row;
    key.code = code;
    key.span = extra;
    key.text[0] = kLabelByCode;
    return key;
}

// One-character upper-case texts the letter keys point to.
constexpr std::array<char[2], 26> kUpperCase
    = { { { 'A' }, { 'B' }, { 'C' }, { 'D' }, { 'E' }, { 'F' }, { 'G' }, { 'H' }, { 'I' }, { 'J' },
        { 'K' }, { 'L' }, { 'M' }, { 'N' }, { 'O' }, { 'P' }, { 'Q' }, { 'R' }, { 'S' }, { 'T' },
        { 'U' }, { 'V' }, { 'W' }, { 'X' }, { 'Y' }, { 'Z' } } };

//   1 2 3 Back
//   4 5 6 Clear
//   7 8 9 Cancel
//   0---  Enter-
std::vector<PadKey> numericPad()
{
    std::vector<PadKey> keys;
    const char digits[] = "123456789";
    for (std::uint8_t i = 0; i < 9; ++i)
        keys.push_back(characterKey(i % 3, i / 3, digits[i], Digit));
    keys.push_back(characterKey(0, 3, '0', Digit, span(1)));
    keys.push_back(functionKey(3, 0, Back));
    keys.push_back(functionKey(3, 1, Clear));
    keys.push_back(functionKey(3, 2, Cancel));
    keys.push_back(functionKey(2, 3, Enter, span(1)));
    keys.push_back(endRecord());
    return keys;
}

//   1 2 3 4 5 6 7 8 9 0 Back--
//   q w e r t y u i o p Clear-
//   a s d f g h j k l Enter---
//   Caps z x c v b n m Cancel--
//        Space--------
std::vector<PadKey> fullKeyboard()
{
    std::vector<PadKey> keys;
    const char digits[] = "1234567890";
    for (std::uint8_t i = 0; i < 10; ++i)
        keys.push_back(characterKey(i, 0, digits[i], Digit));
    keys.push_back(functionKey(10, 0, Back, span(1)));

    const char* rows[] = { "qwertyuiop", "asdfghjkl", "zxcvbnm" };
    const std::uint8_t firstColumn[] = { 0, 0, 2 };
    for (std::uint8_t row = 0; row < 3; ++row)
        for (std::uint8_t i = 0; rows[row][i]; ++i) {
            const char c = rows[row][i];
            keys.push_back(letterKey(static_cast<std::uint8_t>(firstColumn[row] + i), row + 1, c,
                kUpperCase[static_cast<std::size_t>(c - 'a')]));
        }
    keys.push_back(functionKey(10, 1, Clear, span(1)));
    keys.push_back(functionKey(9, 2, Enter, span(2)));
    keys.push_back(functionKey(0, 3, CapsSwitch, span(1)));
    keys.push_back(functionKey(9, 3, Cancel, span(2)));
    keys.push_back(functionKey(2, 4, ' ', span(6)));
    keys.push_back(endRecord());
    return keys;
}

std::vector<PadKey> singleEnter() { return { functionKey(0, 0, Enter), endRecord() }; }

std::vector<PadKey> emptyTable() { return { endRecord() }; }

// Made while the library loads, not on first use: a first-use guard would have the
// threads library keep a record of the calling thread that outlives every unload of
// this library, which the suite binds per operation.
const std::vector<PadKey> g_numeric = numericPad();
const std::vector<PadKey> g_full = fullKeyboard();
const std::vector<PadKey> g_confirm = singleEnter();
const std::vector<PadKey> g_empty = emptyTable();

} // namespace

const PadKey* keyTable(std::uint32_t layout)
{
    switch (layout) {
    case Numeric:
        return g_numeric.data();
    case Full:
        return g_full.data();
    case Confirm:
        return g_confirm.data();
    case Empty:
        return g_empty.data();
    default:
        return nullptr;
    }
}

std::uint32_t layoutOfTable(const PadKey* keys)
{
    bool digits = false;
    for (std::size_t i = 0, n = count(keys); i < n; ++i) {
        if (keys[i].shuffleClass == Letter)
            return Full;
        digits = digits || keys[i].shuffleClass == Digit;
    }
    return digits ? Numeric : Full;
}

std::uint64_t labelKind(const PadKey& key)
{
    std::uint64_t kind = 0;
    std::memcpy(&kind, key.text, sizeof kind);
    return kind;
}

const char* shiftedText(const PadKey& key)
{
    if (!(key.flags & kFlagShiftedText))
        return nullptr;
    const char* text = nullptr;
    std::memcpy(&text, key.text, sizeof text);
    return text;
}

const wchar_t* labelTextKey(const PadKey& key)
{
    if (key.flags & kFlagShiftedText || labelKind(key) != kLabelByCode)
        return nullptr;
    switch (key.code) {
    case CapsSwitch:
        return L"PAD_CAPS";
    case ' ':
        return L"PAD_SPACE";
    case Enter:
        return L"PAD_ENTER";
    case Cancel:
        return L"PAD_CANCEL";
    case Back:
        return L"PAD_BACK";
    case Clear:
        return L"PAD_CLEAR";
    default:
        return nullptr;
    }
}

std::vector<PadKey> shuffledKeys(
    const PadKey* table, const std::function<std::uint32_t(std::uint32_t)>& random)
{
    std::vector<PadKey> keys(table, table + count(table));
    for (const std::uint8_t shuffle : { Digit, Letter }) {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].shuffleClass == shuffle)
                at.push_back(i);
        // Fisher-Yates over the positions of this class: a key's face (code, flags,
        // text, font) moves, its place (column, row, span) stays.
        for (std::size_t i = at.size(); i > 1; --i) {
            const std::size_t j = random(static_cast<std::uint32_t>(i));
            PadKey& a = keys[at[i - 1]];
            PadKey& b = keys[at[j]];
            std::swap(a.code, b.code);
            std::swap(a.flags, b.flags);
            std::swap(a.fontHeight, b.fontHeight);
            std::swap(a.text, b.text);
        }
    }
    return keys;
}

} // namespace z7::pinpad
