// The tool's table of offered languages (from the language list file) and the choice of
// the language in force. No platform code: the list file is read through callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace z7 {

inline constexpr std::size_t kMaxLanguages = 40;
inline constexpr std::uint32_t kLanguageEnglish = 1033;
inline constexpr std::uint32_t kLanguageChinese = 2052;

struct LanguageEntry {
    std::wstring name;
    std::uint32_t id = 0;
};

class LanguageTable {
public:
    // Reads entry i (0..39) of the list file: its display name (empty: no entry) and its
    // language identifier (0: none).
    using NameReader = std::function<std::wstring(std::size_t)>;
    using IdReader = std::function<std::uint32_t(std::size_t)>;

    // Empties the table and lists every entry with a name and a non-zero identifier, in
    // file order. The entry whose identifier is `wanted` becomes the selected one; when
    // none matches, the selection stays where it was. Returns the language in force: the
    // identifier of the selected entry, or 0 when the table is empty.
    std::uint32_t rebuild(const NameReader& name, const IdReader& id, std::uint32_t wanted);

    // Picks position `position`; false (and nothing changes) when it is the selected one
    // or out of range. Otherwise the language in force becomes that entry's identifier.
    bool choose(std::size_t position);

    const std::vector<LanguageEntry>& entries() const { return entries_; }
    std::size_t selected() const { return selected_; }
    std::uint32_t inForce() const { return inForce_; }

private:
    std::vector<LanguageEntry> entries_;
    std::size_t selected_ = 0;
    std::uint32_t inForce_ = 0;
};

// "LangName00" .. "LangName39", "LangID00" .. "LangID39".
std::wstring languageListKey(const wchar_t* section, std::size_t index);

// The user manual beside the tool for a language.
const wchar_t* manualFileName(std::uint32_t languageId);

} // namespace z7
