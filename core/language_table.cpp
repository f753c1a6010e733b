/*
 * Rebuilds the offered-language table from two reader callbacks, moves the selection, and forms
 * list-file key names and the manual's file name. choose only checks against the entries the last
 * rebuild filled, so rebuild has to run first. selected_ survives a rebuild unless it falls past
 * the new end.
 */
#include "language_table.h"

#include <cwchar>

namespace z7 {

std::uint32_t LanguageTable::rebuild(
    const NameReader& name, const IdReader& id, std::uint32_t wanted)
{
    entries_.clear();
    for (std::size_t i = 0; i < kMaxLanguages; ++i) {
        std::wstring display = name(i);
        if (display.empty())
            continue;
        const std::uint32_t lcid = id(i);
        if (lcid == 0)
            continue;
        // When two entries carry `wanted`, the later one wins, because each match overwrites
        // selected_.
        if (lcid == wanted)
            selected_ = entries_.size();
        entries_.push_back({ std::move(display), lcid });
    }
    // Clamps a stale selection: with 3 entries and selected_ 5 from an earlier table, it becomes
    // 0, and an empty table also leaves it at 0.
    if (selected_ >= entries_.size())
        selected_ = 0;
    inForce_ = entries_.empty() ? 0 : entries_[selected_].id;
    return inForce_;
}

bool LanguageTable::choose(std::size_t position)
{
    if (position == selected_ || position >= entries_.size())
        return false;
    selected_ = position;
    inForce_ = entries_[position].id;
    return true;
}

std::wstring languageListKey(const wchar_t* section, std::size_t index)
{
    wchar_t key[64];
    // %02u pads to two digits, so section L"LangName" with index 7 gives L"LangName07".
    std::swprintf(key, 64, L"%ls%02u", section, static_cast<unsigned>(index));
    return key;
}

const wchar_t* manualFileName(std::uint32_t languageId)
{
    // Any identifier but 2052, including the 0 of an empty table, gets the English manual.
    return languageId == kLanguageChinese ? L"PLW_Manual_CHS.chm" : L"PLW_Manual_EN.chm";
}

} // namespace z7
