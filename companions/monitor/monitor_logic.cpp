#include "monitor_logic.h"

#include <algorithm>
#include <iterator>

namespace z7::monitor {
namespace {

std::vector<std::uint32_t> sortedSet(std::vector<std::uint32_t> slots)
{
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

bool equalsIgnoringCase(std::wstring_view text, std::wstring_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

} // namespace

std::vector<Notice> keyChanges(std::vector<std::uint32_t> before, std::vector<std::uint32_t> after)
{
    before = sortedSet(std::move(before));
    after = sortedSet(std::move(after));
    std::vector<std::uint32_t> left, arrived;
    std::set_difference(
        before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(left));
    std::set_difference(
        after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(arrived));

    std::vector<Notice> notices;
    for (std::uint32_t slot : left)
        notices.push_back({ slot, kDeviceRemoval });
    for (std::uint32_t slot : arrived)
        notices.push_back({ slot, kDeviceArrival });
    return notices;
}

Command parseCommand(std::wstring_view arguments)
{
    const auto first = arguments.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos)
        return Command::Run;
    arguments.remove_prefix(first);
    const auto word = arguments.substr(0, arguments.find_first_of(L" \t"));
    if (word.size() > 1 && (word[0] == L'/' || word[0] == L'-')
        && equalsIgnoringCase(word.substr(1), L"stop"))
        return Command::Stop;
    return Command::Run;
}

} // namespace z7::monitor
