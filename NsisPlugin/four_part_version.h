// Four-part versions (major, minor, build, revision) as the installer and version
// resources write them: "1.2.3.4" or "1, 2, 3, 4".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace plw {

using FourPartVersion = std::array<std::uint32_t, 4>;

// Splits ANSI text at its first three separators ("." or ","); the fourth field is the
// rest. A field's value is the sum over its characters of d * 10^k for a decimal digit d
// with k characters after it in the field; any other character adds 0 but still counts as
// a position (so " 2" is 2 and "1a" is 10). Missing fields are 0. Arithmetic wraps modulo
// 2^32. The text ends at its first zero byte.
FourPartVersion parseFourPartVersion(std::string_view ansi);

enum class VersionOrder { Equal = 0, Lower = 1, Higher = -1 };

// Where `candidate` stands against `reference`, comparing the fields in order, the most
// significant first.
VersionOrder compareVersions(const FourPartVersion& reference, const FourPartVersion& candidate);

} // namespace plw
