// The information dialog as a user sees it: title, lines and button in the language in
// force, the three ways to close it, and its owner.
#include "control_language.h"
#include "display_info.h"
#include "language_file.h"
#include "product_settings.h"
#include "shipped_languages.h"
#include "window_support.h"

#include <gtest/gtest.h>

using namespace z7;
using namespace z7::web;
using namespace z7::test;

namespace {

// The folder of the test executable, taken up to the last backslash of its path.
std::wstring testFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

// What show reads off the open dialog; ownerEnabled starts true so a missing owner never looks
// disabled.
struct Seen {
    std::wstring title;
    std::wstring main;
    std::wstring second;
    bool secondVisible = false;
    std::wstring button;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    bool mirrored = false;
};

// Shows the dialog and reads it as the user would, then closes it with `close`.
Seen show(const DisplayInfo& info, HWND owner, const std::function<void(HWND)>& close)
{
    Seen seen;
    // The callback gets the dialog window while DoModal runs and reads every field before closing
    // it, so the values are what a user saw.
    User user([&](HWND dialog) {
        seen.title = windowText(dialog);
        seen.main = windowText(GetDlgItem(dialog, IDC_INFO_MAIN));
        seen.second = windowText(GetDlgItem(dialog, IDC_INFO_SECOND));
        seen.secondVisible = IsWindowVisible(GetDlgItem(dialog, IDC_INFO_SECOND));
        seen.button = windowText(GetDlgItem(dialog, IDOK));
        seen.owner = GetWindow(dialog, GW_OWNER);
        // Read while the dialog is open: a modal dialog disables its owner, and a null owner gives
        // false.
        seen.ownerEnabled = owner && IsWindowEnabled(owner);
        seen.mirrored = (GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
        close(dialog);
    });
    CDlgDisplayInfo dialog(info, owner);
    const INT_PTR result = dialog.DoModal();
    // After DoModal has returned; found() and leftOpen() are then checked against what the
    // callback did.
    user.finish();
    EXPECT_TRUE(user.found());
    EXPECT_FALSE(user.leftOpen()) << "the dialog did not close as the user asked";
    EXPECT_TRUE(result == IDOK || result == IDCANCEL) << result;
    return seen;
}

// BM_CLICK presses the button as a mouse click would, through the dialog's own command handling.
void pressOk(HWND dialog) { SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); }

class InfoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.setInstallPath(installation.path());
        CreateDirectoryW(langs.c_str(), nullptr);
        writeIni(langs + L"1033.ini",
            L"[TEXT]\r\nOK=Fine\r\nPinRemainTimes=%d tries left\r\nPinBlocked=Blocked!\r\n");
        writeIni(langs + L"2052.ini",
            L"[TEXT]\r\nOK=好\r\nPinRemainTimes=还可以尝试 %d 次\r\nPinBlocked=已锁定\r\n");
        setUiLanguageFromIndex(1);
    }

    TempFolder installation { L"z7info-" };
    SavedProductSettings settings;
    // Declared after installation so that installation is built first; the initializer needs its
    // path.
    std::wstring langs = installation.path() + L"\\langs\\";
};

} // namespace

TEST_F(InfoDialog, TriesLeftBlockedAndAMessageInTheLanguageInForce)
{
    // DisplayInfo is built as {count, title, message}: a positive or negative count fills
    // PinRemainTimes, 0 shows PinBlocked with the second line, a message replaces the main line,
    // and a null title gives "Dialog".
    struct Case {
        std::uint32_t languageIndex;
        DisplayInfo info;
        const wchar_t* title;
        const wchar_t* main;
        bool secondVisible;
        const wchar_t* button;
    } cases[] = {
        { 1, { 3, L"X", nullptr }, L"X", L"3 tries left", false, L"Fine" },
        { 1, { 0, L"Verify PIN", nullptr }, L"Verify PIN", L"Blocked!", true, L"Fine" },
        { 1, { 5, L"X", L"The PIN must have 6-30 characters." }, L"X",
            L"The PIN must have 6-30 characters.", false, L"Fine" },
        { 1, { 0, nullptr, L"" }, L"Dialog", L"", false, L"Fine" },
        { 1, { -2, nullptr, nullptr }, L"Dialog", L"-2 tries left", false, L"Fine" },
        { 0, { 14, L"验证口令", nullptr }, L"验证口令", L"还可以尝试 14 次", false, L"好" },
        { 0, { 0, nullptr, nullptr }, L"Dialog", L"已锁定", true, L"好" },
    };
    for (const Case& c : cases) {
        setUiLanguageFromIndex(c.languageIndex);
        const Seen seen = show(c.info, nullptr, pressOk);
        EXPECT_EQ(seen.title, c.title) << c.main;
        EXPECT_EQ(seen.main, c.main);
        EXPECT_EQ(seen.secondVisible, c.secondVisible) << c.main;
        // When the second line shows, it must be empty, not its placeholder text from the dialog
        // template.
        EXPECT_TRUE(!seen.secondVisible || seen.second.empty())
            << "the second line never shows its placeholder";
        EXPECT_EQ(seen.button, c.button) << c.main;
    }
}

TEST_F(InfoDialog, WithoutLanguageTextsNoPlaceholderShows)
{
    // No file means no texts at all, so main line and button stay empty rather than showing
    // template text.
    setUiLanguageFromIndex(7); // 1031: no file
    for (const std::int32_t count : { 3, 0 }) {
        const Seen seen = show({ count, nullptr, nullptr }, nullptr, pressOk);
        EXPECT_EQ(seen.main, L"") << count;
        EXPECT_EQ(seen.button, L"");
        EXPECT_TRUE(!seen.secondVisible || seen.second.empty());
    }
}

TEST_F(InfoDialog, ClosesOnTheButtonOnEscapeAndOnTheCloseBoxAndFreesItsOwner)
{
    // A top-level window standing in for the browser page that owns the dialog.
    TopWindow owner(L"Bank - Google Chrome");
    const std::function<void(HWND)> closes[] = {
        pressOk,
        [](HWND dialog) {
            // Posted to the focused OK button so the dialog's own message loop handles Escape as a
            // key press, down then up.
            PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYUP, VK_ESCAPE, 0);
        },
        [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
    };
    for (const auto& close : closes) {
        const Seen seen = show({ 2, nullptr, nullptr }, owner.get(), close);
        EXPECT_EQ(seen.owner, owner.get());
        EXPECT_FALSE(seen.ownerEnabled) << "modal to its owner";
        // Checked after DoModal returned: the owner must be enabled again for every way of
        // closing.
        EXPECT_TRUE(IsWindowEnabled(owner.get())) << "the owner is given back";
    }
}

TEST(InfoDialogTexts, TheShippedLanguagesNameTheButton)
{
    SavedProductSettings settings;
    settings.setInstallPath(testFolder());
    for (std::uint32_t index = 0; index < kShippedLanguages.size(); ++index) {
        const auto& language = kShippedLanguages[index];
        setUiLanguageFromIndex(index);
        const std::wstring file
            = testFolder() + L"\\langs\\" + std::to_wstring(language.id) + L".ini";
        wchar_t button[256] = {};
        // The expected button text is read straight from that language's file, section TEXT, key
        // OK.
        GetPrivateProfileStringW(L"TEXT", L"OK", L"", button, 256, file.c_str());
        const Seen seen = show({ 0, nullptr, nullptr }, nullptr, pressOk);
        EXPECT_EQ(seen.button, button) << language.tag;
        EXPECT_FALSE(seen.button.empty()) << language.tag;
        // Count 0 shows the blocked text, which must match what controlText gives for the same
        // language.
        EXPECT_EQ(seen.main, controlText(L"PinBlocked")) << language.tag;
        EXPECT_FALSE(seen.main.empty()) << language.tag;
        // Only language id 1025 lays the dialog out right to left; every other shipped language
        // must not.
        EXPECT_EQ(seen.mirrored, language.id == 1025)
            << language.tag << ": laid out from the right";
    }
}
