// Text fields of a key's device information record come padded with blanks (or NULs,
// which end the field when it is read); the tool shows them without the padding.
#pragma once

#include <string>

namespace z7::tool {

// `text` without trailing blanks, tabs or line breaks.
inline std::wstring trimTrailingSpace(std::wstring text)
{
    const auto end = text.find_last_not_of(L" \t\r\n\v\f");
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    return text;
}

} // namespace z7::tool
