// The language list file (QMXLang_PLW.ini) offers the tool's languages: whatever it
// holds, the table lists at most 40 entries, each with a name and an identifier, the
// language in force is the selected entry's, and choosing follows the table.
#include "fuzz_check.h"
#include "ini_text.h"
#include "language_table.h"

#include <cstdint>

namespace {

constexpr std::size_t kNameChars = 100; // the tool reads names into 100 characters

std::uint32_t rebuilt(z7::LanguageTable& table, const z7::fuzz::IniText& list, std::uint32_t wanted)
{
    return table.rebuild(
        [&](std::size_t i) {
            return list.string(L"LangName", z7::languageListKey(L"LangName", i), kNameChars);
        },
        [&](std::size_t i) {
            const std::uint32_t id = list.integer(L"LangID", z7::languageListKey(L"LangID", i), 0);
            return static_cast<int>(id) < 0 ? 0u : id;
        },
        wanted);
}

void checkTable(const z7::LanguageTable& table, std::uint32_t inForce)
{
    const auto& entries = table.entries();
    Z7_FUZZ_CHECK(entries.size() <= z7::kMaxLanguages);
    Z7_FUZZ_CHECK(inForce == table.inForce());
    for (const auto& entry : entries) {
        Z7_FUZZ_CHECK(!entry.name.empty() && entry.name.size() < kNameChars);
        Z7_FUZZ_CHECK(entry.id != 0);
    }
    if (entries.empty()) {
        Z7_FUZZ_CHECK(inForce == 0);
        return;
    }
    Z7_FUZZ_CHECK(table.selected() < entries.size());
    Z7_FUZZ_CHECK(inForce == entries[table.selected()].id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const z7::fuzz::IniText list(data, size);
    z7::LanguageTable table;
    // The language recorded for the user (Chinese here) is in force when offered.
    const std::uint32_t wanted = z7::kLanguageChinese;
    const std::uint32_t inForce = rebuilt(table, list, wanted);
    checkTable(table, inForce);
    bool offered = false;
    for (const auto& entry : table.entries())
        offered |= entry.id == wanted;
    if (offered)
        Z7_FUZZ_CHECK(inForce == wanted);
    // Every offered language can be chosen.
    for (std::size_t position = 0; position <= table.entries().size(); ++position) {
        const std::size_t before = table.selected();
        const bool changed = table.choose(position);
        Z7_FUZZ_CHECK(changed == (position != before && position < table.entries().size()));
        if (!changed)
            continue;
        const std::uint32_t chosen = table.inForce();
        Z7_FUZZ_CHECK(chosen == table.entries()[position].id);
    }
    // The language chosen last is in force again after a rebuild.
    const std::uint32_t chosen = table.inForce();
    Z7_FUZZ_CHECK(rebuilt(table, list, chosen) == chosen);
    checkTable(table, chosen);
    const std::wstring manual = z7::manualFileName(table.inForce());
    Z7_FUZZ_CHECK(manual == L"PLW_Manual_CHS.chm" || manual == L"PLW_Manual_EN.chm");
    return 0;
}
