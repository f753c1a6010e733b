// Test support: language files (INI) as the installation ships them, in UTF-16LE with a
// byte-order mark.
#pragma once

#include <string>

namespace z7::test {

// The bytes of such a file holding `text`.
std::string utf16Ini(const std::wstring& text);

// Writes `text` to `path` as such a file; the test fails when it cannot.
void writeIni(const std::wstring& path, const std::wstring& text);

} // namespace z7::test
