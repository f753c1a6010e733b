// Key files are written by tests and people: any bytes must parse or be refused, and
// what parses must format and parse back to the same key.
#include "key_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto key = z7::vkey::parseKeyFile(text);
    if (!key)
        return 0;
    const std::string formatted = z7::vkey::formatKeyFile(*key);
    auto again = z7::vkey::parseKeyFile(formatted);
    if (!again || z7::vkey::formatKeyFile(*again) != formatted)
        std::abort();
    std::uint8_t record[400];
    z7::vkey::fillDeviceRecord(*key, 0, record);
    z7::vkey::fillDeviceRecord(*key, 0xE0000, record);
    return 0;
}
