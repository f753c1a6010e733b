// The lines of the key folder's text state files (vkey_store.h): the injected faults of
// faults.txt and the queue of scripted answers in answers.txt. No platform code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace z7::vkey {

// The result that the lines of faults.txt inject for `function`: the first line
// "<function> <result>" names it, the result as strtoul reads it (base 0).
std::optional<std::uint32_t> faultOfList(std::string_view faults, std::string_view function);

// The first answer of a queue: the first line without its end ("\n" or "\r\n"), and
// where the rest of the queue starts.
struct QueueHead {
    std::string_view answer;
    std::size_t rest = 0;
};
QueueHead queueHead(std::string_view queue);

} // namespace z7::vkey
