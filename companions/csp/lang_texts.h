// The module's user-visible texts: section "CSP" of "<module folder>\langs\<LCID>.ini"
// (UTF-16LE), the language identifier taken from HKCU "Software\Korvanet\193Z7_PLW"
// value "LangId" (a REG_DWORD; absent, of another type or 0: 1033), and the US
// English file when that language has no file.
#pragma once

#include <cstdint>
#include <string>

namespace z7::csp {

class LanguageTexts {
public:
    LanguageTexts();
    // The text of `key`; empty when the file or the key is missing.
    std::wstring text(const wchar_t* key) const;
    const std::wstring& file() const { return file_; }
    // The language of the file in use.
    std::uint32_t language() const { return language_; }

private:
    std::wstring file_;
    std::uint32_t language_ = 0;
};

} // namespace z7::csp
