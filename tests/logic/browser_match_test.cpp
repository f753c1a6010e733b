// Recognising the web-service hosts and the browser windows by their texts.
#include "browser_match.h"
#include "display_info_text.h"

#include <gtest/gtest.h>

using namespace z7::web;

// Each case below shows the host mark found in either the folder or the file name, and in any
// letter case. A file name one letter shorter than the first path's is refused, so the mark must
// appear whole. An empty path is never a host.
TEST(BrowserMatch, HostsAreRecognisedByTheirMarkInAnyCase)
{
    EXPECT_TRUE(isWebServiceHost(L"C:\\Program Files\\Web\\D7UraZuveza.exe"));
    EXPECT_TRUE(isWebServiceHost(L"C:\\svc\\csiipowerservice\\host.exe"));
    EXPECT_TRUE(isWebServiceHost(L"C:\\CSIIPOWERSERVICE.EXE"));
    EXPECT_FALSE(isWebServiceHost(L"C:\\Program Files\\Internet Explorer\\iexplore.exe"));
    EXPECT_FALSE(isWebServiceHost(L"C:\\D7UraZuvez.exe"));
    EXPECT_FALSE(isWebServiceHost(L""));
}

TEST(BrowserMatch, TheForegroundTitleChoosesTheRuleAndTheRuleTheWindows)
{
    // A title picks a rule only when the browser's name follows a dash, in any case; a bare
    // browser name gives None. A zero-width space (U+200B) inside the Edge name still gives Edge,
    // so that character does not break the match.
    struct Case {
        const wchar_t* foreground;
        BrowserRule rule;
    } rules[] = {
        { L"Online banking - Google Chrome", BrowserRule::Chrome },
        { L"bank - GOOGLE CHROME", BrowserRule::Chrome },
        { L"Bank and 2 more pages - Work - Microsoft\x200B Edge", BrowserRule::Edge },
        { L"Bank - Microsoft Edge - Google Chrome", BrowserRule::Chrome }, // Chrome first
        { L"Microsoft Edge", BrowserRule::None }, // no dash
        { L"Google Chrome", BrowserRule::None },
        { L"notes.txt - Notepad", BrowserRule::None },
        { L"", BrowserRule::None },
    };
    // The expected rule is streamed as a number so a failing case can be told apart.
    for (const Case& c : rules)
        EXPECT_EQ(browserRuleOf(c.foreground), c.rule) << static_cast<int>(c.rule);

    // Once a rule is chosen, each other window must carry that rule's own dashed name. A window of
    // the other browser, a bare name, or a different program does not match, and None matches
    // nothing.
    EXPECT_TRUE(matchesRule(BrowserRule::Chrome, L"Other tab - Google Chrome"));
    EXPECT_FALSE(matchesRule(BrowserRule::Chrome, L"Bank - Microsoft Edge"));
    EXPECT_TRUE(matchesRule(BrowserRule::Edge, L"Bank - Microsoft Edge"));
    EXPECT_TRUE(matchesRule(BrowserRule::Edge, L"x - microsoft edge"));
    EXPECT_FALSE(matchesRule(BrowserRule::Edge, L"Microsoft Edge"));
    EXPECT_FALSE(matchesRule(BrowserRule::Edge, L"Bank - Microsoft Word"));
    EXPECT_FALSE(matchesRule(BrowserRule::None, L"Bank - Google Chrome"));
    // An empty text contains no needle. The match folds case even with a non-ASCII letter ahead of
    // it.
    EXPECT_FALSE(containsNoCase(L"", L"x"));
    EXPECT_TRUE(containsNoCase(L"\x00C9tat - Google chrome", L" - google CHROME"));
}

// Only the first %d takes the count, and %% collapses to %. Other specifiers and a lone trailing %
// stay as written. Text without %d is returned unchanged.
TEST(DisplayInfoText, TheCountFillsTheFirstIntegerPlaceholderOnly)
{
    struct Case {
        const wchar_t* format;
        std::int32_t count;
        const wchar_t* text;
    } cases[] = {
        { L"Wrong PIN. You have %d tries left.", 3, L"Wrong PIN. You have 3 tries left." },
        { L"口令错误，您还可以尝试 %d 次。", 14, L"口令错误，您还可以尝试 14 次。" },
        { L"%d", -7, L"-7" },
        { L"%d and %d", 2, L"2 and %d" },
        { L"100%% sure: %d", 1, L"100% sure: 1" },
        { L"%s %x %n %d", 5, L"%s %x %n 5" }, // nothing else is interpreted
        { L"no count", 9, L"no count" },
        { L"trailing %", 9, L"trailing %" },
        { L"", 1, L"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillCount(c.format, c.count), c.text) << c.count;
    // Worked example: 600 letters plus the count would make 601 characters, but the result is
    // capped at 511.
    EXPECT_EQ(fillCount(std::wstring(600, L'x') + L"%d", 1).size(), 511u);
    // The third argument caps the length, so 123456 comes back as its first three digits.
    EXPECT_EQ(fillCount(L"%d", 123456, 3), L"123");
}
