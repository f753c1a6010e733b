/*
 * Computes device notices by comparing two scans, and parses the command line. Both scans are
 * sorted by slot and cut to one entry per slot, then compared on slot and insertion together, so a
 * slot whose insertion number changed shows up in both differences and yields a removal and an
 * arrival.
 */
#include "monitor_logic.h"

#include <algorithm>
#include <iterator>

namespace z7::monitor {
namespace {

bool slotThenInsertion(const Presence& a, const Presence& b)
{
    return a.slot < b.slot || (a.slot == b.slot && a.insertion < b.insertion);
}

// Sorted by slot, the first entry of each slot kept.
std::vector<Presence> sortedSet(std::vector<Presence> keys)
{
    // The stable sort keeps input order within a slot, so unique keeps the first listed entry for
    // each slot, not the one with the lowest insertion.
    std::stable_sort(keys.begin(), keys.end(),
        [](const Presence& a, const Presence& b) { return a.slot < b.slot; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                   [](const Presence& a, const Presence& b) { return a.slot == b.slot; }),
        keys.end());
    return keys;
}

bool equalsIgnoringCase(std::wstring_view text, std::wstring_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // Only ASCII letters are folded, so the result does not depend on the locale; lowerCase
        // must already be in lower case.
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<Notice> keyChanges(std::vector<Presence> before, std::vector<Presence> after)
{
    before = sortedSet(std::move(before));
    after = sortedSet(std::move(after));
    std::vector<Presence> left, arrived;
    // set_difference needs both ranges sorted by its comparator, which one entry per slot in slot
    // order gives. Example: before {3/1, 5/2} and after {5/4, 7/1} give left {3/1, 5/2} and
    // arrived {5/4, 7/1}, so removals for slots 3 and 5, then arrivals for 5 and 7.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
        std::back_inserter(left), slotThenInsertion);
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
        std::back_inserter(arrived), slotThenInsertion);

    std::vector<Notice> notices;
    for (const Presence& key : left)
        notices.push_back({ key.slot, kDeviceRemoval });
    for (const Presence& key : arrived)
        notices.push_back({ key.slot, kDeviceArrival });
    return notices;
}

Command parseCommand(std::wstring_view arguments)
{
    const auto first = arguments.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos)
        return Command::Run;
    arguments.remove_prefix(first);
    const auto word = arguments.substr(0, arguments.find_first_of(L" \t"));
    // Only the first blank-separated word counts: "/STOP now" stops, while "/" alone or "/stopx"
    // runs.
    if (word.size() > 1 && (word[0] == L'/' || word[0] == L'-')
        && equalsIgnoringCase(word.substr(1), L"stop"))
        return Command::Stop;
    return Command::Run;
}

} // namespace z7::monitor
