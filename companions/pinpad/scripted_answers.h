// Scripted mode and the record of what was shown.
//
// While answers.txt exists in the virtual U-shield's folder the library shows no window:
// each prompt takes the next line of answers.txt instead of asking the user.
//
//   PIN entry, check and initialise   "pin <PIN>"          (the rest of the line is the PIN)
//   PIN entry, change                 "pins <old> <new>"   (split at the first blank)
//   PIN entry, any use                "cancel" -> -100, "timeout" -> 0xE011000F
//   label edit (6)                    "label <text>"       (any UTF-8, blanks included) or "cancel"
//   message with confirmation (8)     "confirm" or "decline"
//   communication mode (9)            "mode 0" (HID), "mode 1" (BOT) or "cancel"
//   key information (7), message without confirmation (8): no answer is taken.
//
// Action lines ("pull key <N>", "plug key <N> [<file>]", vkey/key_action.h) at the head
// of the queue are carried out first, by every prompt, also by those that take no answer:
// the user pulls or plugs a key while the prompt stands.
//
// No answer left, or an answer of another kind, counts as the user's refusal (cancel,
// decline). A scripted PIN is not held to the block's length limits, so that tests can
// hand any PIN to the token; one longer than 64 bytes is refused as a cancel.
//
// Every prompt, scripted or interactive, and every Pinpad_Param call appends one line
// to shown.log: tab-separated fields, the kind first, then name=value pairs; values are
// UTF-8 with tabs and line ends turned into blanks, results are "0x%08X". A PIN is never
// written.
//
//   indicator<TAB>use=check|change|init<TAB>slot=<n><TAB>user=<n><TAB>result=0x%08X
//   label<TAB>old=<text><TAB>new=<text><TAB>result=0x%08X       new: the label as left in the
//   record info<TAB>label=<text><TAB>serial=<text><TAB>capacity=<text><TAB>count=<text>
//   message<TAB>caption=<text><TAB>text=<text><TAB>confirm=<0|1><TAB>result=0x%08X
//   mode<TAB>slot=<n><TAB>mode=<n><TAB>result=0x%08X            mode: the mode in force afterwards
//   param<TAB>language=<LCID>
#pragma once

#include "pin_entry.h"
#include "token_abi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z7::pinpad {

// Reading one answer (the line without its end).
PromptEnd pinsOfAnswer(std::string_view answer, PadUseType use, EnteredPins& pins);
std::optional<std::string> labelOfAnswer(std::string_view answer); // nullopt: cancelled
bool confirmedByAnswer(std::string_view answer);
std::optional<std::uint32_t> modeOfAnswer(std::string_view answer); // nullopt: cancelled

// The prompts of scripted mode: each takes the next queued answer.
PromptEnd scriptedPins(const PinRequest& request, EnteredPins& pins);
std::optional<std::string> scriptedLabel();
bool scriptedConfirmation();
std::optional<std::uint32_t> scriptedMode();

// shown.log lines.
std::string indicatorLine(
    const char* use, std::uint32_t slot, std::uint32_t user, TokenResult result);
std::string labelLine(std::string_view oldLabel, std::string_view newLabel, TokenResult result);
std::string infoLine(std::string_view label, std::string_view serial, std::string_view capacity,
    std::string_view count);
std::string messageLine(
    std::string_view caption, std::string_view text, bool confirm, TokenResult result);
std::string modeLine(std::uint32_t slot, std::uint32_t mode, TokenResult result);
std::string paramLine(std::uint32_t lcid);

} // namespace z7::pinpad
