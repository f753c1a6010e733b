// The secure PIN field's keyboard hook decisions: the translation table of a layout and
// what becomes of a key stroke with Caps Lock, Shift, Ctrl, Alt and injected input.
#include "key_translation.h"

#include <gtest/gtest.h>

#include <map>

using namespace z7::web;

namespace {

// A US keyboard as VkKeyScanW describes it, plus two characters a German layout types
// only with AltGr (shift state 6).
std::int16_t usLayout(wchar_t c)
{
    // The map is built once by an immediately called lambda. Each value takes VkKeyScanW's form:
    // virtual key in the low byte, shift state in the high byte, so 0x100 marks Shift.
    static const std::map<wchar_t, std::int16_t> keys = [] {
        std::map<wchar_t, std::int16_t> k;
        for (wchar_t l = L'a'; l <= L'z'; ++l) {
            k[l] = static_cast<std::int16_t>(l - L'a' + 'A');
            // A lower-case letter maps to its capital's key code, and a capital maps to the same
            // key with Shift; for example, 'B' gives 0x142.
            k[l - L'a' + L'A'] = static_cast<std::int16_t>(0x100 + l - L'a' + 'A');
        }
        const wchar_t* shiftedDigits = L")!@#$%^&*(";
        for (int d = 0; d < 10; ++d) {
            k[L'0' + d] = static_cast<std::int16_t>('0' + d);
            k[shiftedDigits[d]] = static_cast<std::int16_t>(0x100 + '0' + d);
        }
        // Each pair gives the unshifted and shifted character of one punctuation key; for example,
        // 0xBF types '/' and, with Shift, '?'.
        const std::pair<const wchar_t*, int> pairs[] = { { L"`~", 0xC0 }, { L"-_", 0xBD },
            { L"=+", 0xBB }, { L"[{", 0xDB }, { L"]}", 0xDD }, { L"\\|", 0xDC }, { L";:", 0xBA },
            { L"'\"", 0xDE }, { L",<", 0xBC }, { L".>", 0xBE }, { L"/?", 0xBF } };
        for (const auto& [chars, vk] : pairs) {
            k[chars[0]] = static_cast<std::int16_t>(vk);
            k[chars[1]] = static_cast<std::int16_t>(0x100 + vk);
        }
        k[L' '] = 0x20;
        return k;
    }();
    const auto it = keys.find(c);
    // A return of -1 means the layout has no key for the character.
    return it == keys.end() ? -1 : it->second;
}

std::int16_t germanAltGr(wchar_t c)
{
    // 0x651 is shift state 6 (Ctrl with Alt, i.e. AltGr) on virtual key 0x51.
    if (c == L'@')
        return 0x651; // AltGr+Q
    if (c == L'{')
        return 0x637; // AltGr+7
    return usLayout(c);
}

} // namespace

// The table is indexed by virtual key, plus 0x100 for Shift. An entry holds the character typed, 0
// for a key sent as a key (8, 46, 93, 44), or 0xFF where nothing is typed. Keypad keys 96 to 111
// are fixed entries, except 108, and their shifted forms read 0xFF. Indices past the table, such
// as 600, also read 0xFF.
TEST(KeyTranslation, TableOfAUsLayout)
{
    const auto table = KeyTranslationTable::build(usLayout);
    struct Case {
        unsigned index;
        std::uint8_t entry;
    } cases[] = {
        { 'A', 'a' }, { 0x100 + 'A', 'A' }, { '1', '1' }, { 0x100 + '1', '!' }, { 0xBF, '/' },
        { 0x100 + 0xBF, '?' }, { 0x20, ' ' }, { 0x100 + 0x20, 0xFF }, { 8, 0 }, { 46, 0 },
        { 93, 0 }, { 44, 0 }, { 96, '0' }, { 105, '9' }, { 106, '*' }, { 107, '+' }, { 108, 0xFF },
        { 109, '-' }, { 110, '.' }, { 111, '/' }, { 0x100 + 96, 0xFF }, { 0x10, 0xFF },
        { 0x70, 0xFF }, { 13, 0xFF }, { 600, 0xFF },
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.at(c.index), c.entry) << std::hex << c.index;

    const auto german = KeyTranslationTable::build(germanAltGr);
    EXPECT_EQ(german.at('Q'), 'q');
    // '@' is typed only with AltGr, so it is not stored under Shift+Q, and shifted Q keeps 'Q'
    // from the US mapping; likewise '{' leaves 0x37 as '7'.
    EXPECT_EQ(german.at(0x100 + 'Q'), 'Q') << "AltGr characters are left out";
    EXPECT_EQ(german.at(0x37), '7');
    const auto none = KeyTranslationTable::build([](wchar_t) { return std::int16_t(-1); });
    EXPECT_EQ(none.at('A'), 0xFF) << "a layout without keys: only the fixed entries";
    EXPECT_EQ(none.at(96), '0');
}

// decideKey turns an event into an action plus a character. Caps Lock flips the case of letters
// only. Ctrl, or Alt given by flag or held, swallows a field key, and so do key-ups. Injected
// strokes are swallowed unless the input is touch. Keys such as Shift, Caps Lock, F1, Enter,
// Escape and 0x1234 pass on, even with Ctrl and injection.
TEST(KeyTranslation, WhatBecomesOfAKeyStroke)
{
    const auto table = KeyTranslationTable::build(usLayout);
    // These bits only build the case table; the loop turns each one into a KeyEvent boolean.
    enum Mods { None = 0, Caps = 1, Shift = 2, Ctrl = 4, Touch = 8, Alt = 16 };
    struct Case {
        unsigned vk;
        std::uint32_t flags;
        int mods;
        KeyAction action;
        std::uint8_t value;
    } cases[] = {
        { 'A', 0, None, KeyAction::SendCharacter, 'a' },
        { 'A', 0, Caps, KeyAction::SendCharacter, 'A' },
        { 'A', 0, Shift, KeyAction::SendCharacter, 'A' },
        { 'A', 0, Caps | Shift, KeyAction::SendCharacter, 'a' },
        { '1', 0, Shift, KeyAction::SendCharacter, '!' },
        { '1', 0, Caps, KeyAction::SendCharacter, '1' }, // Caps Lock leaves digits alone
        { 0xBA, 0, Caps | Shift, KeyAction::SendCharacter, ':' },
        { 101, 0, None, KeyAction::SendCharacter, '5' },
        { 101, 0, Shift, KeyAction::Swallow, 0 }, // no shifted keypad character
        { 8, 0, None, KeyAction::SendKey, 8 },
        { 46, 0, None, KeyAction::SendKey, 46 },
        { 44, 0, None, KeyAction::SendKey, 44 },
        { 8, 0, Shift, KeyAction::Swallow, 0 },
        { 'V', 0, Ctrl, KeyAction::Swallow, 0 },
        { 'C', 0, Ctrl | Shift, KeyAction::Swallow, 0 },
        { 'A', kFlagAlt, None, KeyAction::Swallow, 0 },
        { 'A', 0, Alt, KeyAction::Swallow, 0 }, // Alt held without the flag
        { '1', 0, Alt | Shift, KeyAction::Swallow, 0 },
        { 'A', kFlagUp, None, KeyAction::Swallow, 0 },
        { 'A', kFlagInjected, None, KeyAction::Swallow, 0 },
        { 'A', kFlagInjected, Touch, KeyAction::SendCharacter, 'a' },
        { 'A', kFlagInjected, Touch | Ctrl, KeyAction::Swallow, 0 },
        { 0x10, 0, None, KeyAction::PassOn, 0 }, // Shift itself
        { 0x14, 0, None, KeyAction::PassOn, 0 }, // Caps Lock
        { 0x70, kFlagInjected, Ctrl, KeyAction::PassOn, 0 }, // F1: not the field's key
        { 13, 0, None, KeyAction::PassOn, 0 }, // Enter reaches the pad
        { 0x1B, 0, None, KeyAction::PassOn, 0 },
        { 0x1234, 0, None, KeyAction::PassOn, 0 },
    };
    // Each case builds a fresh KeyEvent, so no field carries over from the case before.
    for (const Case& c : cases) {
        KeyEvent event;
        event.vk = c.vk;
        event.flags = c.flags;
        event.capsLockOn = c.mods & Caps;
        event.shiftDown = c.mods & Shift;
        event.ctrlDown = c.mods & Ctrl;
        event.touchInput = c.mods & Touch;
        event.altDown = c.mods & Alt;
        const KeyDecision decision = decideKey(table, event);
        EXPECT_EQ(decision.action, c.action) << std::hex << c.vk << " mods " << c.mods;
        EXPECT_EQ(decision.character, c.value) << std::hex << c.vk << " mods " << c.mods;
    }
}
