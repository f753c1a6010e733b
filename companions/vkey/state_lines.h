// The lines of the key folder's text state files (vkey_store.h): the injected faults of
// faults.txt and the queue of scripted answers in answers.txt. No platform code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace z7::vkey {

// The result that the lines of faults.txt inject for `function`: that of the first line
// "<function> <result>" whose result is a 32-bit number in decimal or "0x" hexadecimal.
// A line whose result is anything else injects nothing, so that a mistyped fault never
// turns into a call that reports success without doing its work.
std::optional<std::uint32_t> faultOfList(std::string_view faults, std::string_view function);

// The first answer of a queue: the first line without its end ("\n" or "\r\n"), and
// where the rest of the queue starts.
struct QueueHead {
    std::string_view answer;
    std::size_t rest = 0;
};
QueueHead queueHead(std::string_view queue);

} // namespace z7::vkey
