// The user-interface language: which one is in force and where its texts come from.
// The tool settles its language from the registry, offers the languages of the list
// file and takes its texts from the PIN pad library; the web control reads its texts
// from the per-language file itself.
#pragma once

#include "language_table.h"
#include "pinpad_library.h"

#include <windows.h>

#include <string>

namespace z7 {

inline constexpr const wchar_t kToolTextSection[] = L"COMMON_INFO";
inline constexpr const wchar_t kWebTextSection[] = L"TEXT";
inline constexpr std::size_t kTextCapacity = 256;

// The installation folder (HKEY_LOCAL_MACHINE "InstallPath"); empty when unknown.
std::wstring installPath();
// "<installation folder>\langs\QMXLang_PLW.ini".
std::wstring languageListPath(const std::wstring& installFolder);
// "<installation folder>\langs\<id>.ini".
std::wstring languageTextPath(const std::wstring& installFolder, std::uint32_t languageId);

// The language chosen by the user, else at installation, else US English; recorded for
// the user when it had to be looked up elsewhere.
std::uint32_t settleLanguageId();
// Records the user's language choice.
void recordLanguageId(std::uint32_t languageId);

// The tool's language: the table behind its language selector and its text lookup.
class ToolLanguage {
public:
    explicit ToolLanguage(PadTextBinding& texts)
        : texts_(texts)
    {
    }

    // Settles the language, rebuilds the table from the list file and records the
    // language in force for the user. Returns the language in force: 0 when the list
    // offers none, and then the user's recorded choice is left alone.
    std::uint32_t settle();
    // The user picked `position`: false when nothing changes; otherwise the new language
    // is in force and recorded (the caller then applies the texts, which settles again).
    bool change(std::size_t position);

    const LanguageTable& table() const { return table_; }
    std::uint32_t inForce() const { return table_.inForce(); }

    // The text of `key` in section "COMMON_INFO" of the language in force.
    std::wstring text(const wchar_t* key);
    // Replaces the captions of a dialog from its section.
    void applyDialog(const wchar_t* section, HWND window);
    // The user manual beside the running program for the language in force.
    std::wstring manualPath() const;

private:
    PadTextBinding& texts_;
    LanguageTable table_;
};

// The web control's text lookup: section `section` of "<installation>\langs\<id>.ini";
// empty when the file or the key is missing. At most `size` characters (with the NUL).
std::wstring webControlText(std::uint32_t languageId, const wchar_t* section, const wchar_t* key,
    std::size_t size = kTextCapacity);

} // namespace z7
