// The control's user-interface language: one LANGID for the whole module, 0 until a
// key's language index sets it (the soft keyboard's check-and-initialise does, just
// before it opens). The control's dialogs take their texts from section "TEXT" of
// "<installation folder>\langs\<LANGID>.ini"; while the language is 0 that is "0.ini".
#pragma once

#include <cstdint>
#include <string>

namespace z7::web {

std::uint16_t uiLanguageId();
// Sets the language from a key's language index through the language table.
void setUiLanguageFromIndex(std::uint32_t languageIndex);

// The text of `key` in section "TEXT" of the language file (at most 255 characters);
// empty when the file or the key is missing.
std::wstring controlText(const wchar_t* key);

} // namespace z7::web
