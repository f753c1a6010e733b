// Container paths reach the provider from any caller: any text parses or is refused,
// and a parsed path names what its text says.
#include "reader_path.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto path = z7::csp::parseContainerPath(text);
    if (path && text.find(path->container) == std::string_view::npos)
        std::abort();
    if (size > 1) {
        const std::size_t half = size / 2;
        z7::csp::sameDeviceName(text.substr(0, half), text.substr(half));
    }
    return 0;
}
