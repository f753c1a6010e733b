/*
 * Matches host paths and window titles by case-insensitive substring search. isWebServiceHost
 * looks for either host mark in a path, browserRuleOf picks a rule from the foreground title, and
 * matchesRule tests other titles against that rule with the same marks.
 */
#include "browser_match.h"

#include <algorithm>

namespace z7::web {
namespace {

constexpr std::wstring_view kHostMarks[] = { L"CSIIPowerService", L"D7UraZuveza" };
constexpr std::wstring_view kChromeMark = L" - Google Chrome";
constexpr std::wstring_view kEdgeMark = L" - Microsoft";
constexpr std::wstring_view kEdgeName = L"Edge";

// Only A to Z are folded; every other character compares exactly.
wchar_t lowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

} // namespace

bool containsNoCase(std::wstring_view text, std::wstring_view part)
{
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
        [](wchar_t a, wchar_t b) { return lowerAscii(a) == lowerAscii(b); });
    // An empty part matches any text, even an empty one, where std::search alone would return end.
    return found != text.end() || part.empty();
}

bool isWebServiceHost(std::wstring_view hostPath)
{
    return std::any_of(std::begin(kHostMarks), std::end(kHostMarks),
        [&](std::wstring_view mark) { return containsNoCase(hostPath, mark); });
}

BrowserRule browserRuleOf(std::wstring_view foregroundTitle)
{
    // Chrome is checked first, so a title holding both marks gets the Chrome rule.
    if (containsNoCase(foregroundTitle, kChromeMark))
        return BrowserRule::Chrome;
    if (containsNoCase(foregroundTitle, kEdgeMark) && containsNoCase(foregroundTitle, kEdgeName))
        return BrowserRule::Edge;
    return BrowserRule::None;
}

bool matchesRule(BrowserRule rule, std::wstring_view title)
{
    switch (rule) {
    case BrowserRule::Chrome:
        return containsNoCase(title, kChromeMark);
    case BrowserRule::Edge:
        return containsNoCase(title, kEdgeMark) && containsNoCase(title, kEdgeName);
    // None matches no title.
    case BrowserRule::None:
        break;
    }
    return false;
}

} // namespace z7::web
