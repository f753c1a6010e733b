#include "control_language.h"

#include "language_tags.h"
#include "ui_language.h"

namespace z7::web {
namespace {

// Module-wide and unlocked: calls arrive one at a time on the apartment's thread.
std::uint16_t g_uiLanguage = 0;

} // namespace

std::uint16_t uiLanguageId() { return g_uiLanguage; }

void setUiLanguageFromIndex(std::uint32_t languageIndex)
{
    g_uiLanguage = langIdOfIndex(languageIndex);
}

std::wstring controlText(const wchar_t* key)
{
    return webControlText(g_uiLanguage, kWebTextSection, key, kTextCapacity);
}

} // namespace z7::web
