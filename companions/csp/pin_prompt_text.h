// The scripted answers to the provider's PIN prompt and the line each prompt leaves
// in shown.log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z7::csp {

// The PIN of a scripted answer "pin <PIN>" (a view into `answer`); nothing for
// "cancel" and for any other answer.
std::optional<std::string_view> scriptedPin(std::string_view answer);

struct PinPromptRecord {
    std::uint32_t slot = 0;
    std::string_view container;
    std::uint32_t spec = 0;
    bool answered = false; // a PIN was given (never the PIN itself)
};

// "csp-pin\tslot=<n>\tcontainer=<name>\tspec=<n>\tanswer=<pin|cancel>"
std::string shownLine(const PinPromptRecord& record);

} // namespace z7::csp
