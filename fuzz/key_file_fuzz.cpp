// Key files are written by tests and people: any bytes must parse or be refused, what
// parses must format and parse back to the same key, and the device record made from it
// holds the key's texts within their fields.
#include "device_record.h"
#include "fuzz_check.h"
#include "key_file.h"

#include <cstdint>
#include <string_view>

namespace {

namespace dr = z7::device_record;

// A text field as the record's readers take it: the text itself, then only padding.
void checkField(const std::uint8_t* record, std::size_t at, std::size_t width, const std::string& text)
{
    const std::string read = dr::readText(record, at, width);
    Z7_FUZZ_CHECK(read.compare(0, text.size(), text) == 0);
    Z7_FUZZ_CHECK(read.find_first_not_of(' ', text.size()) == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto key = z7::vkey::parseKeyFile(text);
    if (!key)
        return 0;
    const std::string formatted = z7::vkey::formatKeyFile(*key);
    auto again = z7::vkey::parseKeyFile(formatted);
    Z7_FUZZ_CHECK(again && z7::vkey::formatKeyFile(*again) == formatted);

    std::uint8_t record[400];
    z7::vkey::fillDeviceRecord(*key, 0, record);
    Z7_FUZZ_CHECK(dr::read32(record, dr::kSize) == 400);
    checkField(record, dr::full::kDeviceName, dr::kDeviceNameLength, key->device);
    checkField(record, dr::full::kLabel, dr::kLabelLength, key->label);
    checkField(record, dr::full::kSerial, dr::kSerialLength, key->serial);
    Z7_FUZZ_CHECK(dr::read16(record, dr::full::kLanguageIndex) == key->languageIndex);
    z7::vkey::fillDeviceRecord(*key, 0xE0000, record);
    Z7_FUZZ_CHECK(dr::read32(record, dr::kSize) == 396);
    checkField(record, dr::tool::kDeviceName, dr::kDeviceNameLength, key->device);
    checkField(record, dr::tool::kSerial, dr::kSerialLength, key->serial);
    Z7_FUZZ_CHECK(record[dr::tool::kCount] == key->count);
    return 0;
}
