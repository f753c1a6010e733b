// What the secure PIN field's keyboard hook makes of a physical key stroke: the key
// translation table (virtual key and shift state to character) and the decision for one
// low-level keyboard event. No platform code: the caller supplies the keyboard layout's
// answers and the key states.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace z7::web {

class KeyTranslationTable {
public:
    static constexpr std::uint8_t kNotHandled = 0xFF;
    static constexpr std::uint8_t kNoCharacter = 0;
    static constexpr unsigned kShifted = 0x100;

    // `scan` answers for a character as VkKeyScanW does: virtual key in the low byte,
    // shift state in the high byte, -1 when the layout has no key for it.
    using ScanFn = std::function<std::int16_t(wchar_t)>;

    // Every entry not handled.
    KeyTranslationTable() { entries_.fill(kNotHandled); }

    // The table of the layout `scan` describes: Backspace, Delete, Applications and
    // Print Screen handled without a character; digits, letters, ASCII punctuation and
    // the space where the layout types them with no shift or with Shift alone; the
    // numeric keypad's digits and operators.
    static KeyTranslationTable build(const ScanFn& scan);

    // The entry of `index` (shift state x 0x100 + virtual key); not handled beyond 511.
    std::uint8_t at(unsigned index) const
    {
        return index < entries_.size() ? entries_[index] : kNotHandled;
    }

private:
    std::array<std::uint8_t, 512> entries_;
};

// One low-level keyboard event as the hook sees it.
struct KeyEvent {
    std::uint32_t vk = 0;
    std::uint32_t flags = 0; // LLKHF_* bits
    bool ctrlDown = false;
    bool altDown = false; // an Alt key is held (as LLKHF_ALTDOWN says, where it is set)
    bool shiftDown = false;
    bool capsLockOn = false;
    bool touchInput = false; // the machine has touch input
};

inline constexpr std::uint32_t kFlagInjected = 0x10; // LLKHF_INJECTED
inline constexpr std::uint32_t kFlagAlt = 0x20; // LLKHF_ALTDOWN
inline constexpr std::uint32_t kFlagUp = 0x80; // LLKHF_UP

enum class KeyAction {
    PassOn, // not the field's key: the next hook and the focused window get it
    Swallow, // nobody gets it
    SendCharacter, // swallow, and give the field `character`
    SendKey, // swallow, and give the field the virtual key (a key without a character)
};

struct KeyDecision {
    KeyAction action = KeyAction::PassOn;
    std::uint8_t character = 0; // SendCharacter: the character; SendKey: the virtual key
};

// The decision for a key stroke while the field is the hook's target.
KeyDecision decideKey(const KeyTranslationTable& table, const KeyEvent& event);

} // namespace z7::web
