// Texts of the language in force, read from "<module folder>\langs\<LCID>.ini"
// (UTF-16LE INI files), falling back to the 1033 file when the language has none.
#pragma once

#include "token_abi.h"

#include <windows.h>

#include <optional>
#include <string>

namespace z7::pinpad {

// The language file of the language in force.
std::wstring languageFile();

// The text of `key` in `section`; nullopt when the file, the section or the key is missing.
std::optional<std::wstring> readText(
    const std::wstring& file, const wchar_t* section, const wchar_t* key);

// A text of the library's own dialogs (section PINPAD); empty when missing.
std::wstring padText(const wchar_t* key);

// Pinpad_MLGetText: 0 when found; the buffer always ends with a NUL within `size`.
TokenResult getText(
    const wchar_t* section, const wchar_t* key, wchar_t* buffer, std::uint32_t size);

// Pinpad_MLChangeDlgRes: "CAPTION" names the window's own text, a control's decimal id
// names that direct child's text; 0 when the section exists.
TokenResult translateDialog(const wchar_t* section, HWND window);

} // namespace z7::pinpad
