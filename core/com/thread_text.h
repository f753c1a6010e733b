// Narrow (single-byte or double-byte) text of the members and the calling thread's ANSI
// code page: text from the key is widened with it, a caller's text narrowed into it.
// Narrowing a secret goes into the caller's fixed buffer and never past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z7::com {

// `text` widened with the thread's ANSI code page; empty when it cannot be converted.
std::wstring widenThreadAnsi(std::string_view text);

// Narrows `text` with the thread's ANSI code page into `out` and returns the number of
// bytes written. Refuses (nullopt) text holding a character that the code page cannot
// represent exactly (no best-fit or default substitutes) and text whose bytes would not
// fit into `capacity`; `out` may then hold part of the bytes, and the caller wipes it.
std::optional<std::size_t> narrowThreadAnsiInto(
    std::wstring_view text, std::uint8_t* out, std::size_t capacity);

} // namespace z7::com
