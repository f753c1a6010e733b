// The updater's texts in the language in force: the user's "LangId" of the product's
// registry key (1033 when absent or 0), read from "<program folder>\langs\<LangId>.ini",
// or from the 1033 file when that language has no file.
#pragma once

#include <cstdint>
#include <string>

namespace z7::updater {

struct UpdateTexts {
    std::wstring title; // empty: keep the template's caption
    std::wstring message;
    std::wstring ok;
    std::uint32_t language = 1033; // the language of the texts
};

UpdateTexts loadUpdateTexts();

} // namespace z7::updater
