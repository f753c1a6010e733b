/*
 * Turns version text into four numbers and orders two versions field by field;
 * parseFourPartVersion feeds its result to compareVersions.
 */
#include "four_part_version.h"

namespace plw {

namespace {

std::uint32_t fieldValue(std::string_view field)
{
    std::uint32_t value = 0;
    for (const char c : field) {
        // Every character shifts what came before by one decimal place.
        value *= 10u;
        if (c >= '0' && c <= '9')
            value += static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

} // namespace

FourPartVersion parseFourPartVersion(std::string_view ansi)
{
    // Anything after an embedded zero byte is ignored, as if the text ended there.
    if (const auto end = ansi.find('\0'); end != std::string_view::npos)
        ansi = ansi.substr(0, end);
    FourPartVersion version {};
    for (std::size_t i = 0; i < version.size() && !ansi.empty(); ++i) {
        // The fourth field takes the whole remainder, separators included, so "1.2.3.4.5" ends
        // with 405: the dot counts as a position.
        if (i == version.size() - 1) {
            version[i] = fieldValue(ansi);
            break;
        }
        const auto separator = ansi.find_first_of(".,");
        version[i] = fieldValue(ansi.substr(0, separator));
        if (separator == std::string_view::npos)
            break;
        ansi.remove_prefix(separator + 1);
    }
    return version;
}

VersionOrder compareVersions(const FourPartVersion& reference, const FourPartVersion& candidate)
{
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (candidate[i] < reference[i])
            return VersionOrder::Lower;
        if (candidate[i] > reference[i])
            return VersionOrder::Higher;
    }
    return VersionOrder::Equal;
}

} // namespace plw
