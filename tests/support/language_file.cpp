/*
 * Turns wide text into UTF-16LE bytes, low byte first, behind a byte-order mark, and writes them
 * atomically; the test fails when the write fails.
 */
#include "language_file.h"

#include "vkey_store.h"

#include <gtest/gtest.h>

namespace z7::test {

std::string utf16Ini(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void writeIni(const std::wstring& path, const std::wstring& text)
{
    ASSERT_TRUE(vkey::writeFileAtomically(path, utf16Ini(text)));
}

} // namespace z7::test
