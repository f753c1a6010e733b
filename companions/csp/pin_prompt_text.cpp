/*
 * Parses scripted prompt answers and builds the tab-separated shown.log line for a prompt; the
 * line carries the answer kind, never the PIN.
 */
#include "pin_prompt_text.h"

namespace z7::csp {

std::optional<std::string_view> scriptedPin(std::string_view answer)
{
    constexpr std::string_view kPin = "pin ";
    // The prefix match is exact and case-sensitive; "pin " followed by nothing yields an empty PIN
    // view.
    if (answer.substr(0, kPin.size()) != kPin)
        return std::nullopt;
    return answer.substr(kPin.size());
}

std::string shownLine(const PinPromptRecord& record)
{
    std::string line = "csp-pin\tslot=" + std::to_string(record.slot);
    line += "\tcontainer=";
    line += record.container;
    line += "\tspec=" + std::to_string(record.spec);
    line += record.answered ? "\tanswer=pin" : "\tanswer=cancel";
    return line;
}

} // namespace z7::csp
