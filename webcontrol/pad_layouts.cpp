/*
 * Builds the built-in key tables once, on first use, and reads back their entries. Each table is a
 * run of PadKey records closed by a key that has the end mark as both column and row. A key's text
 * bytes hold either a label kind or, when kFlagShiftedText is set, a pointer to its upper-case
 * text, and the accessors read them accordingly. padKeyRect turns a key's grid place and span into
 * pixels.
 */
#include "pad_layouts.h"

#include <array>
#include <cstring>
#include <vector>

namespace z7::web {
namespace {

using pad_key::Code;

// The upper-case texts of the letter keys, in the order they are stored.
constexpr char kUpperLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
// Holds each upper-case letter as its own terminated string so that letter keys can point at it;
// living inside the static Tables keeps those pointers valid.
struct UpperTexts {
    std::array<std::array<char, 2>, 26> texts {};
    UpperTexts()
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = { kUpperLetters[i], '\0' };
    }
    const char* of(char lower) const
    {
        // Example: 'e' becomes 'E', found at index 2 of the list, so texts[2], "E", is returned.
        const char* at = std::strchr(kUpperLetters, lower - 'a' + 'A');
        return at ? texts[static_cast<std::size_t>(at - kUpperLetters)].data() : nullptr;
    }
};

PadKey makeKey(int column, int row, int code, int span = 0,
    pad_key::ShuffleClass shuffle = pad_key::Fixed, std::uint64_t label = PadLabelNone)
{
    PadKey key {};
    key.column = static_cast<std::uint8_t>(column);
    key.row = static_cast<std::uint8_t>(row);
    key.code = static_cast<std::uint8_t>(code);
    key.span = static_cast<std::uint8_t>(span);
    key.shuffleClass = shuffle;
    // The label kind's bytes fill the text field; letter keys overwrite them with a pointer.
    std::memcpy(key.text, &label, sizeof key.text);
    return key;
}

PadKey functionKey(int column, int row, int code, int span = 0)
{
    return makeKey(column, row, code, span, pad_key::Fixed, PadLabelByCode);
}

PadKey letterKey(int column, int row, char letter, const UpperTexts& upper)
{
    PadKey key = makeKey(column, row, letter, 0, pad_key::Letter);
    // The flag tells the accessors to read the text bytes as a pointer rather than a label kind.
    key.flags = pad_key::kFlagShiftedText;
    const char* shifted = upper.of(letter);
    std::memcpy(key.text, &shifted, sizeof shifted);
    return key;
}

PadKey endKey() { return makeKey(pad_key::kEndMark, pad_key::kEndMark, 0); }

void addRow(std::vector<PadKey>& keys, int row, int firstColumn, const char* characters,
    pad_key::ShuffleClass shuffle = pad_key::Fixed)
{
    // Characters take consecutive columns from firstColumn, each with its own character as code.
    for (int i = 0; characters[i]; ++i)
        keys.push_back(
            makeKey(firstColumn + i, row, static_cast<unsigned char>(characters[i]), 0, shuffle));
}

void addLetters(std::vector<PadKey>& keys, int row, const char* letters, const UpperTexts& upper)
{
    for (int i = 0; letters[i]; ++i)
        keys.push_back(letterKey(i, row, letters[i], upper));
}

std::vector<PadKey> numericPad()
{
    std::vector<PadKey> keys;
    addRow(keys, 0, 0, "789");
    keys.push_back(functionKey(3, 0, Code::Back));
    addRow(keys, 1, 0, "456");
    // Span 0x20 gives Enter two extra rows, so it covers rows 1 to 3 beside the digits.
    keys.push_back(functionKey(3, 1, Code::Enter, 0x20));
    addRow(keys, 2, 0, "123");
    addRow(keys, 3, 0, "0");
    keys.push_back(functionKey(1, 3, Code::Clear));
    keys.push_back(functionKey(2, 3, Code::Cancel));
    keys.push_back(endKey());
    return keys;
}

std::vector<PadKey> fullKeyboard(const UpperTexts& upper)
{
    std::vector<PadKey> keys;
    addRow(keys, 0, 0, "~!@#$%^&*()_+|");
    // Span 0x03 widens a key by three columns, so Back fills columns 14 to 17.
    keys.push_back(functionKey(14, 0, Code::Back, 0x03));
    addRow(keys, 1, 0, "`");
    addRow(keys, 1, 1, "1234567890", pad_key::Digit);
    addRow(keys, 1, 11, "-=\\");
    keys.push_back(functionKey(14, 1, Code::Clear, 0x03));
    addLetters(keys, 2, "qwertyuiop", upper);
    addRow(keys, 2, 10, "[]{}");
    keys.push_back(functionKey(14, 2, Code::CapsSwitch, 0x03));
    addLetters(keys, 3, "asdfghjkl", upper);
    addRow(keys, 3, 9, ";':\"");
    keys.push_back(functionKey(13, 3, Code::Enter, 0x04));
    addLetters(keys, 4, "zxcvbnm", upper);
    addRow(keys, 4, 7, ",./<>?");
    keys.push_back(functionKey(13, 4, Code::Cancel, 0x04));
    keys.push_back(endKey());
    return keys;
}

// Members are built in declaration order, so upper exists before fullKeyboard reads it.
struct Tables {
    UpperTexts upper;
    std::vector<PadKey> numeric = numericPad();
    std::vector<PadKey> full = fullKeyboard(upper);
    std::vector<PadKey> confirm {
        makeKey(0, 0, Code::Enter, 0, pad_key::Fixed, PadLabelPleasePress), endKey()
    };
    std::vector<PadKey> empty { endKey() };
};

const Tables& tables()
{
    // Built once and kept, so the data() pointers handed out stay valid while the program runs.
    static const Tables built;
    return built;
}

std::wstring numbered(const wchar_t* prefix, int code)
{
    // Example: code Enter + 3 with "PAD_VOICE_F" gives "PAD_VOICE_F3".
    return prefix + std::to_wstring(code - Code::Enter);
}

} // namespace

const PadKey* padLayoutTable(std::uint32_t layout)
{
    switch (layout) {
    case pad_key::Numeric:
        return tables().numeric.data();
    case pad_key::Full:
        return tables().full.data();
    case pad_key::Confirm:
        return tables().confirm.data();
    case pad_key::Empty:
        return tables().empty.data();
    default:
        return nullptr;
    }
}

const char* padShiftedText(const PadKey& key)
{
    if (!(key.flags & pad_key::kFlagShiftedText))
        return nullptr;
    const char* text = nullptr;
    std::memcpy(&text, key.text, sizeof text);
    return text;
}

std::uint64_t padLabelKind(const PadKey& key)
{
    // Shifted keys have no label kind, so their pointer bytes are never read as one.
    if (key.flags & pad_key::kFlagShiftedText)
        return PadLabelNone;
    std::uint64_t kind = 0;
    std::memcpy(&kind, key.text, sizeof kind);
    return kind;
}

std::wstring padLabelTextKey(const PadKey& key)
{
    switch (padLabelKind(key)) {
    case PadLabelByCode:
        switch (key.code) {
        case Code::CapsSwitch:
            return L"PAD_CAPS";
        case ' ':
            return L"PAD_SPACE";
        case Code::Enter:
            return L"PAD_ENTER";
        case Code::Cancel:
            return L"PAD_CANCEL";
        case Code::Back:
            return L"PAD_BACK";
        case Code::Clear:
            return L"PAD_CLEAR";
        default:
            return {};
        }
    case PadLabelVoice:
        return numbered(L"PAD_VOICE_F", key.code);
    case PadLabelDisplay:
        return numbered(L"PAD_DISPLAY_F", key.code);
    case PadLabelPleasePress:
        return L"PAD_PLSPRESS";
    case PadLabelReady:
        return L"PAD_READY";
    case PadLabelFinger:
        return numbered(L"PAD_FINGER_F", key.code);
    default:
        return {};
    }
}

std::wstring padCodeText(std::uint8_t code)
{
    // Button text treats "&" as a mnemonic prefix, so it is doubled to show itself.
    if (code == '&')
        return L"&&";
    return std::wstring(1, static_cast<wchar_t>(code));
}

PadKeyRect padKeyRect(const PadKey& key, int width, int height, int top)
{
    // The low nibble of span is extra columns and the high nibble extra rows.
    const int columns = key.span & 0x0F;
    const int rows = key.span >> 4;
    // Columns step by width plus 1 and rows by height plus 2; e.g. width 40, height 30, column 2,
    // row 1, span 0x03 and top 95 give left kPadMargin + 82, top 127, width 163 and height 30.
    return { kPadMargin + key.column * (width + 1), top + key.row * (height + 2),
        width + columns * (width + 1), height + rows * (height + 2) };
}

} // namespace z7::web
