/*
 * Builds the PIN field's key table from the layout's answers and decides what to do with each
 * low-level key stroke. The table holds 512 entries, unshifted keys at their virtual key and
 * Shift-held keys at 0x100 above. decideKey looks up the key, applies Caps Lock and Shift to the
 * index, and drops strokes that are releases, come with Alt or Ctrl, or are injected without touch
 * input.
 */
#include "key_translation.h"

namespace z7::web {
namespace {

constexpr unsigned kBack = 8;
constexpr unsigned kDelete = 46;
constexpr unsigned kApplications = 93;
constexpr unsigned kPrintScreen = 44;
constexpr unsigned kNumpad0 = 96;
constexpr unsigned kLetterA = 65;
constexpr unsigned kLetterZ = 90;

bool typedByField(wchar_t c)
{
    // Every character from 0x20 to 0x7E passes this test.
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')
        || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
        || (c >= 0x7B && c <= 0x7E) || c == L' ';
}

} // namespace

KeyTranslationTable KeyTranslationTable::build(const ScanFn& scan)
{
    KeyTranslationTable table;
    auto& entries = table.entries_;
    for (const unsigned vk : { kBack, kDelete, kApplications, kPrintScreen })
        entries[vk] = kNoCharacter;
    for (wchar_t c = 0x20; c <= 0x7E; ++c) {
        if (!typedByField(c))
            continue;
        const std::int16_t answer = scan(c);
        if (answer == -1)
            continue;
        // For example an answer of 0x0141 for 'A' gives virtual key 0x41 with Shift, so entry
        // 0x141 becomes 'A'.
        const unsigned vk = static_cast<std::uint16_t>(answer) & 0xFF;
        const unsigned shift = (static_cast<std::uint16_t>(answer) >> 8) & 0xFF;
        // Shift states with Ctrl or Alt are left out; where two characters share a key, the later
        // one wins.
        if (shift <= 1)
            entries[shift * kShifted + vk] = static_cast<std::uint8_t>(c);
    }
    // The keypad entries are written after the layout's, so they override any layout answer for
    // those keys.
    for (unsigned i = 0; i < 10; ++i)
        entries[kNumpad0 + i] = static_cast<std::uint8_t>('0' + i);
    entries[106] = '*';
    entries[107] = '+';
    entries[109] = '-';
    entries[110] = '.';
    entries[111] = '/';
    return table;
}

KeyDecision decideKey(const KeyTranslationTable& table, const KeyEvent& event)
{
    // Only the unshifted entry decides whether the key belongs to the field at all.
    if (table.at(event.vk) == KeyTranslationTable::kNotHandled)
        return { KeyAction::PassOn, 0 };
    // Handled keys are swallowed on release and with Alt or Ctrl held, so other windows never see
    // them.
    if ((event.flags & (kFlagUp | kFlagAlt)) || event.altDown || event.ctrlDown)
        return { KeyAction::Swallow, 0 };
    unsigned index = event.vk;
    // Caps Lock flips only letters, and Shift flips again: 'a' with Caps Lock reads entry 0x141,
    // 'A'; with Shift as well it reads 'a'.
    if (event.vk >= kLetterA && event.vk <= kLetterZ && event.capsLockOn)
        index ^= KeyTranslationTable::kShifted;
    if (event.shiftDown)
        index ^= KeyTranslationTable::kShifted;
    const std::uint8_t character = table.at(index);
    // A shifted key with no entry reads 0xFF and is swallowed here, as Shift+Backspace is.
    if ((!event.touchInput && (event.flags & kFlagInjected)) || character >= 0x80)
        return { KeyAction::Swallow, 0 };
    // Backspace, Delete, Applications and Print Screen reach the field as their virtual key.
    if (character == KeyTranslationTable::kNoCharacter)
        return { KeyAction::SendKey, static_cast<std::uint8_t>(event.vk) };
    return { KeyAction::SendCharacter, character };
}

} // namespace z7::web
