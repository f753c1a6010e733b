// What command_probe.exe recorded: one line (its command line, UTF-8) per start, in the
// order of the starts; none when the log is missing.
#pragma once

#include "vkey_store.h"

#include <string>
#include <vector>

namespace z7::test {

inline std::vector<std::string> probeStarts(const std::wstring& log)
{
    std::vector<std::string> lines;
    const auto bytes = vkey::readFileBytes(log).value_or("");
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        lines.push_back(bytes.substr(at, end - at));
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    return lines;
}

} // namespace z7::test
