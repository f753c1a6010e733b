// A container list comes back from the provider: walking any bytes stays inside them,
// and records appended to a list read back as their names.
#include "container_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Walk the bytes as they are (the sanitizers catch any read past them).
    std::vector<std::uint8_t> list(data, data + size);
    z7::containerNames(list.data(), list.size());

    // Append the bytes as names of up to 255 bytes into a small list, then read back.
    std::uint8_t buffer[300];
    std::size_t length = 0;
    std::vector<std::string> appended;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min<std::size_t>(data[at] % 64, size - at - 1);
        const std::uint8_t* name = data + at + 1;
        if (z7::appendContainerRecord(buffer, sizeof buffer, length, name, n)
            == z7::AppendResult::Appended)
            appended.emplace_back(reinterpret_cast<const char*>(name),
                strnlen(reinterpret_cast<const char*>(name), n));
        at += n + 1;
    }
    if (z7::containerNames(buffer, length) != appended)
        std::abort();
    return 0;
}
