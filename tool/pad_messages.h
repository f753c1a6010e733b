// The pages' texts and messages, both supplied by the PIN pad library.
#pragma once

#include "pad_dialogs.h"
#include "pinpad_library.h"

#include <cstdint>
#include <string>

namespace z7::tool {

// A page's texts through its own binding of the library's text functions.
class PageTexts {
public:
    explicit PageTexts(const wchar_t* moduleName)
        : binding_(moduleName)
    {
    }

    // The text of `key` in section "COMMON_INFO" of `language`; empty when missing.
    std::wstring text(std::uint32_t language, const wchar_t* key);
    // "<caption> <success or failure word>" in `language`.
    std::wstring outcome(std::uint32_t language, const wchar_t* captionKey, bool success);
    // Replaces a page's captions from its dialog section.
    void applyDialog(std::uint32_t language, const wchar_t* section, HWND window);

private:
    PadTextBinding binding_;
};

// Shows one message through a dialog binding of its own, after setting the library's
// language with `option`. Returns the library's result: 0 when shown (and, with
// `confirm`, confirmed); 0xE011FFFF when the library or the function is missing.
std::int32_t showPadMessage(const wchar_t* moduleName, std::uint32_t language, std::uint32_t option,
    const std::wstring& caption, const std::wstring& message, bool confirm);

} // namespace z7::tool
