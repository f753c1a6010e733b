// Recognising the local web-service hosts and the browser windows by their texts. All
// comparisons are case-insensitive substring searches. No platform code.
#pragma once

#include <string_view>

namespace z7::web {

// The host program's path names one of the local web-service hosts.
bool isWebServiceHost(std::wstring_view hostPath);

enum class BrowserRule { None, Chrome, Edge };

// The rule the foreground window's title calls for: Chrome when it holds
// " - Google Chrome", else Edge when it holds " - Microsoft" and "Edge", else none.
BrowserRule browserRuleOf(std::wstring_view foregroundTitle);

// Whether a window titled `title` is a browser window under `rule`.
bool matchesRule(BrowserRule rule, std::wstring_view title);

// `text` contains `part`, ignoring the case of ASCII letters.
bool containsNoCase(std::wstring_view text, std::wstring_view part);

} // namespace z7::web
