/*
 * Routes the pages' texts and one-off messages through the PIN pad library. PageTexts sets the
 * library's language on its own binding before every lookup or caption update. showPadMessage
 * creates a new dialog binding for each message it shows.
 */
#include "pad_messages.h"

#include "page_texts.h"
#include "text_keys.h"
#include "ui_language.h"

namespace z7::tool {

std::wstring PageTexts::text(std::uint32_t language, const wchar_t* key)
{
    // The language is set on every call, so each lookup uses its own `language`, whatever an
    // earlier call set.
    binding_.setLanguage(language, kPadLanguageId);
    return binding_.text(kToolTextSection, key);
}

std::wstring PageTexts::outcome(std::uint32_t language, const wchar_t* captionKey, bool success)
{
    // The caption and the success or failure word are read in the same language and joined by
    // outcomeText.
    return outcomeText(
        text(language, captionKey), text(language, success ? text_key::kSuccess : text_key::kFail));
}

void PageTexts::applyDialog(std::uint32_t language, const wchar_t* section, HWND window)
{
    binding_.setLanguage(language, kPadLanguageId);
    binding_.applyDialog(section, window);
}

std::int32_t showPadMessage(const wchar_t* moduleName, std::uint32_t language, std::uint32_t option,
    const std::wstring& caption, const std::wstring& message, bool confirm)
{
    PadDialogBinding dialog(moduleName);
    dialog.setLanguage(language, option);
    // `confirm` reaches the library as 1 or 0.
    PadMessageRecord record { caption.c_str(), message.c_str(), confirm ? 1u : 0u };
    return dialog.showDialog(PadDialogMessage, &record);
}

} // namespace z7::tool
