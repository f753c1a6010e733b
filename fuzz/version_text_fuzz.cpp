// Version texts come from the installer script and from other programs' version
// resources: any text gives a four-part version, the version written back as text reads
// the same, and the comparison is an order. Registry numbers written as signed decimal
// read back as the same 32 bits; the system's version always has a name.
#include "four_part_version.h"
#include "fuzz_check.h"
#include "registry_request.h"
#include "system_version.h"

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

std::string asText(const plw::FourPartVersion& v, char separator)
{
    std::string text;
    for (std::size_t i = 0; i < v.size(); ++i)
        text += (i ? std::string(1, separator) : std::string()) + std::to_string(v[i]);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using plw::VersionOrder;
    // Lines: two version texts, a registry number, then the system's platform, major and
    // minor version and product type as digits.
    std::string lines[4];
    std::size_t line = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && line < 3)
            ++line;
        else
            lines[line] += static_cast<char>(data[i]);
    }
    const std::string& first = lines[0];
    const std::string& second = lines[1];
    const std::string& rest = lines[2];
    plw::SystemVersion system;
    const auto digit = [&](std::size_t i) { return i < lines[3].size() ? static_cast<std::uint32_t>(lines[3][i] - '0') : 0u; };
    system.platform = digit(0);
    system.major = digit(1);
    system.minor = digit(2);
    system.productType = static_cast<std::uint8_t>(digit(3));
    const std::uint32_t number = plw::parseFourPartVersion(first)[0];

    const plw::FourPartVersion a = plw::parseFourPartVersion(first);
    const plw::FourPartVersion b = plw::parseFourPartVersion(second);
    Z7_FUZZ_CHECK(plw::parseFourPartVersion(first.substr(0, first.find('\0'))) == a);
    Z7_FUZZ_CHECK(plw::parseFourPartVersion(asText(a, '.')) == a);
    Z7_FUZZ_CHECK(plw::parseFourPartVersion(asText(a, ',')) == a);
    Z7_FUZZ_CHECK(plw::compareVersions(a, a) == VersionOrder::Equal);
    const VersionOrder ab = plw::compareVersions(a, b);
    const VersionOrder ba = plw::compareVersions(b, a);
    Z7_FUZZ_CHECK((ab == VersionOrder::Equal) == (a == b));
    Z7_FUZZ_CHECK((ab == VersionOrder::Lower) == (ba == VersionOrder::Higher));
    Z7_FUZZ_CHECK((ab == VersionOrder::Lower) == (b < a));

    // Numbers of the registry exports.
    Z7_FUZZ_CHECK(plw::dwordFromDecimal(plw::signedDecimal(number)) == number);
    const std::wstring wide(rest.begin(), rest.end());
    const std::uint32_t read = plw::dwordFromDecimal(wide);
    Z7_FUZZ_CHECK(plw::dwordFromDecimal(plw::signedDecimal(read)) == read);

    const std::wstring name = plw::systemVersionName(system);
    Z7_FUZZ_CHECK(name == L"98" || name == L"2K" || name == L"XP" || name == L"2003" || name == L"Vista"
        || name == L"Win7" || name == L"unknown");
    return 0;
}
