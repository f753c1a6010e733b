// The information dialog's tries-left line. No platform code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace z7::web {

// `format` with its first "%d" replaced by `count` in signed decimal and "%%" shown as
// "%"; nothing else is interpreted (language texts are never handed to printf). At most
// `maxChars` characters are kept.
std::wstring fillCount(const std::wstring& format, std::int32_t count, std::size_t maxChars = 511);

} // namespace z7::web
