// The interactive small dialogs of Pinpad_ShowDialog; each runs modally on the calling
// thread, owned by that thread's active window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace z7::pinpad {

// Edits a key label (UTF-8); the result holds at most 32 bytes. nullopt: cancelled.
std::optional<std::string> editLabel(const std::string& label);

struct KeyInfoTexts {
    std::wstring label;
    std::wstring serial;
    std::wstring capacity;
    std::wstring count;
};
void showKeyInfo(const KeyInfoTexts& texts);

// An information (confirm false: OK only) or a Yes/No question; true when accepted.
bool showMessage(const std::wstring& caption, const std::wstring& text, bool confirm);

// Offers to switch from `current` (0 HID, 1 BOT) to the other mode; nullopt: cancelled.
std::optional<std::uint32_t> chooseMode(std::uint32_t current);

} // namespace z7::pinpad
