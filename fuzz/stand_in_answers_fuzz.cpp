// The stand-ins' state files written by tests and people: the queue of scripted answers
// (answers.txt) is taken one line at a time, every line read as a key action, a PIN, a
// label, a confirmation and a mode; the injected faults (faults.txt) give each export
// the result its line writes (decimal or 0x hex), and nothing for a line that writes none.
#include "fuzz_check.h"
#include "key_action.h"
#include "pin_prompt_text.h"
#include "scripted_answers.h"
#include "state_lines.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace z7;

void checkAnswer(std::string_view answer)
{
    if (const auto action = vkey::keyActionOfLine(answer)) {
        Z7_FUZZ_CHECK(action->slot <= 0x0FFFFFFF);
        if (action->kind == vkey::KeyAction::Kind::Plug) {
            Z7_FUZZ_CHECK(!action->file.empty() && action->file != "." && action->file != "..");
            Z7_FUZZ_CHECK(action->file.find_first_of("\\/:") == std::string::npos);
        } else {
            Z7_FUZZ_CHECK(action->file.empty());
        }
    }
    for (const auto use : { PadUseCheckPin, PadUseChangePin, PadUseInitDevice }) {
        pinpad::EnteredPins pins;
        const pinpad::PromptEnd end = pinpad::pinsOfAnswer(answer, use, pins);
        if (answer == "cancel")
            Z7_FUZZ_CHECK(end == pinpad::PromptEnd::Cancelled);
        if (answer == "timeout")
            Z7_FUZZ_CHECK(end == pinpad::PromptEnd::TimedOut);
        if (end != pinpad::PromptEnd::Entered)
            continue;
        // The PINs are the answer's own bytes.
        const std::string_view first(reinterpret_cast<const char*>(pins.first.data()), pins.first.size());
        const std::string_view second(reinterpret_cast<const char*>(pins.second.data()), pins.second.size());
        if (use == PadUseChangePin)
            Z7_FUZZ_CHECK(answer == "pins " + std::string(first) + " " + std::string(second));
        else
            Z7_FUZZ_CHECK(answer == "pin " + std::string(first) && second.empty());
    }
    if (const auto label = pinpad::labelOfAnswer(answer))
        Z7_FUZZ_CHECK(answer == "label " + *label);
    if (const auto mode = pinpad::modeOfAnswer(answer))
        Z7_FUZZ_CHECK(*mode <= 1);
    if (pinpad::confirmedByAnswer(answer))
        Z7_FUZZ_CHECK(answer == "confirm");
    if (const auto pin = csp::scriptedPin(answer))
        Z7_FUZZ_CHECK(answer == "pin " + std::string(*pin));
}

// The documented form of a fault's result: decimal or 0x hex, 32 bits.
std::optional<std::uint32_t> documentedResult(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : base == 16 && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                          : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * base + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void checkFaults(std::string_view faults)
{
    // Every function a line names, and one of the exports.
    std::vector<std::string> names { "QuillT_Login" };
    for (std::size_t at = 0; at < faults.size() && names.size() < 16;) {
        std::size_t eol = faults.find('\n', at);
        if (eol == std::string_view::npos)
            eol = faults.size();
        const std::string_view line = faults.substr(at, eol - at);
        names.emplace_back(line.substr(0, line.find(' ')));
        at = eol + 1;
    }
    for (const std::string& name : names) {
        // What the first line of that function that writes a result says.
        std::optional<std::uint32_t> expected;
        for (std::size_t at = 0; at < faults.size() && !expected;) {
            std::size_t eol = faults.find('\n', at);
            if (eol == std::string_view::npos)
                eol = faults.size();
            const std::string_view line = faults.substr(at, eol - at);
            if (line.substr(0, name.size() + 1) == name + " ")
                expected = documentedResult(line.substr(name.size() + 1));
            at = eol + 1;
        }
        Z7_FUZZ_CHECK(vkey::faultOfList(faults, name) == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The answer queue, taken line by line as the prompts take it.
    std::string_view queue = text;
    while (!queue.empty()) {
        const vkey::QueueHead head = vkey::queueHead(queue);
        Z7_FUZZ_CHECK(head.rest > 0 && head.rest <= queue.size());
        Z7_FUZZ_CHECK(head.answer.find('\n') == std::string_view::npos);
        Z7_FUZZ_CHECK(queue.substr(0, head.answer.size()) == head.answer);
        checkAnswer(head.answer);
        queue.remove_prefix(head.rest);
    }
    checkFaults(text);
    return 0;
}
