// Small text rules of the PIN pad's dialogs and logs.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace z7::pinpad {

// A key label holds at most this many bytes of UTF-8.
inline constexpr std::size_t kLabelBytes = 32;

// Cuts UTF-8 text to at most `maxBytes` bytes without splitting a character.
std::string truncateUtf8(std::string_view text, std::size_t maxBytes);

// A value for one field of a shown.log line: tabs and line ends become blanks.
std::string logValue(std::string_view utf8);

// Fills the first "%d" of a text with each number in turn; any other '%' stays as it
// is (the text comes from a language file).
std::wstring fillNumbers(std::wstring_view pattern, std::initializer_list<unsigned> numbers);

// Fills the first two "%d" of a hint text with the shortest and longest PIN length.
std::wstring fillLengthHint(std::wstring_view pattern, unsigned minLength, unsigned maxLength);

} // namespace z7::pinpad
