// The main dialog, created modeless in the test process over the virtual keys: the key
// selector through arrivals and removals, the pages, the language and the links.
#include "busy_flag.h"
#include "child_process.h"
#include "main_dialog.h"
#include "product_settings.h"
#include "resource.h"
#include "shipped_languages.h"
#include "vkey_fixture.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

using namespace z7;
using tool::CQuillToolsDlg;

namespace {

void pump(DWORD milliseconds)
{
    // The deadline is compared through a signed difference, so the loop still ends correctly if
    // GetTickCount wraps around during the wait. Each round empties this thread's queue and then
    // sleeps 10 ms, so messages the dialog posts while handling a notice are dispatched too.
    const DWORD until = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    } while (static_cast<LONG>(until - GetTickCount()) > 0);
}

// Text past 255 characters is cut off, which is enough for the captions these tests compare.
std::wstring windowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Entries come back in display order; an empty combo box gives an empty vector because CB_GETCOUNT
// returns zero.
std::vector<std::wstring> entries(HWND combo)
{
    std::vector<std::wstring> out;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

// Gives CB_ERR when nothing is selected, which the removal test checks once every key is gone.
int selection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

// Tab captions in tab order; a tab without text reads as an empty string, which the test without
// texts expects for all three tabs.
std::vector<std::wstring> tabTexts(HWND tab)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < TabCtrl_GetItemCount(tab); ++i) {
        wchar_t text[64] = {};
        TCITEMW item {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        TabCtrl_GetItem(tab, i, &item);
        out.emplace_back(text);
    }
    return out;
}

// Callback for EnumThreadWindows that stores the first visible window of the thread into the HWND
// that `found` points to; returning FALSE stops the enumeration there.
BOOL CALLBACK firstVisible(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The selector's names of the shipped languages, in table order.
std::vector<std::wstring> shippedNames()
{
    std::vector<std::wstring> names;
    // The order follows kShippedLanguages, so a position in this vector is also a position in the
    // language selector.
    for (const auto& language : test::kShippedLanguages)
        names.emplace_back(language.name);
    return names;
}

// A text of the shipped file of `language`.
std::wstring shippedText(std::uint32_t language, const wchar_t* section, const wchar_t* key)
{
    // The file is `<bin folder>\langs\<id>.ini`, for example langs\1033.ini for id 1033; a missing
    // file, section or key gives the empty default.
    const std::wstring file
        = test::binFolder() + L"\\langs\\" + std::to_wstring(language) + L".ini";
    wchar_t text[256] = {};
    GetPrivateProfileStringW(section, key, L"", text, 256, file.c_str());
    return text;
}

// The selector entry of a test key (the label makeKey gives it).
std::wstring entryOf(const std::string& serial)
{
    // The default label ends with the serial's last four characters: "PLW0000000000002" gives
    // "SN:PLW0000000000002   LABEL:U-shield 0002".
    return L"SN:" + vkey::widen(serial) + L"   LABEL:U-shield "
        + vkey::widen(serial.substr(serial.size() - 4));
}

// Every test plugs its keys and adjusts settings first and only then calls open(). The dialog
// member is declared last, so it is destroyed before the settings and the virtual keys it uses.
class MainDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Registers the common control classes, the tab control among them, once for the suite
        // before any dialog template that uses them is created.
        INITCOMMONCONTROLSEX controls { sizeof controls, ICC_WIN95_CLASSES };
        InitCommonControlsEx(&controls);
    }

    void SetUp() override
    {
        settings.setInstallPath(test::binFolder()); // the language list of the build
        // Every test starts in language 2052, whose texts the first test expects to be Chinese at
        // selector position 0.
        settings.setUserLanguage(2052);
    }
    // Clears the shared busy flag so a test that failed inside a BusyScope cannot block tab
    // switches in later tests.
    void TearDown() override { tool::busyFlag() = false; }

    // The second value passed to makeKey is "QT" plus the serial's last six characters:
    // "PLW0000000000002" gives "QT000002".
    void plug(std::uint32_t slot, const std::string& serial)
    {
        keys.plug(
            slot, test::VirtualKeys::makeKey(serial, "QT" + serial.substr(serial.size() - 6)));
    }

    // Assigning the new dialog destroys any dialog held before, after the new one has been
    // constructed. The text module name chooses where the dialog looks for its texts.
    void open(const wchar_t* textModule = kPinpadModuleName)
    {
        dialog = std::make_unique<CQuillToolsDlg>(textModule);
        ASSERT_TRUE(dialog->create(nullptr, IDD_QUILLTOOLS_DIALOG));
    }
    HWND control(int id) const { return GetDlgItem(dialog->hwnd(), id); }
    HWND keySelector() const { return control(IDC_KEY_SELECTOR); }
    // The settings page's buttons are children of the page window, not of the dialog, so they are
    // looked up under the page handle.
    HWND settingsButton(int id) const { return GetDlgItem(dialog->settingsPage().hwnd(), id); }
    std::wstring selectedSerial() const
    {
        // "(none)" makes a missing selection readable in a failed comparison.
        return dialog->selectedKey() ? dialog->selectedKey()->keyText() : L"(none)";
    }

    // What the device monitor does when a key comes or goes.
    void notice(WPARAM wParam, LPARAM lParam = tool::kDeviceChangeNotice)
    {
        // The notice is posted, as it would come through the queue, and then the pump lets the
        // dialog handle it along with anything it posts in response.
        PostMessageW(dialog->hwnd(), tool::keyNoticeMessage(), wParam, lParam);
        pump(100);
    }
    // CB_SETCURSEL raises no notification by itself, so the CBN_SELCHANGE that a user's pick would
    // produce is sent to the dialog by hand.
    void choose(int selectorId, int position)
    {
        HWND selector = control(selectorId);
        SendMessageW(selector, CB_SETCURSEL, position, 0);
        SendMessageW(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(selectorId, CBN_SELCHANGE),
            reinterpret_cast<LPARAM>(selector));
    }
    // TabCtrl_SetCurSel sends no TCN_SELCHANGE either, so the notification header is built and
    // sent to the dialog directly.
    void chooseTab(int position)
    {
        HWND tab = control(IDC_PAGES);
        TabCtrl_SetCurSel(tab, position);
        NMHDR header { tab, IDC_PAGES, static_cast<UINT>(TCN_SELCHANGE) };
        SendMessageW(dialog->hwnd(), WM_NOTIFY, IDC_PAGES, reinterpret_cast<LPARAM>(&header));
    }

    test::VirtualKeys keys;
    test::SavedProductSettings settings;
    std::unique_ptr<CQuillToolsDlg> dialog;
};

} // namespace

TEST_F(MainDialog, ListsTheKeysSortedAndHandsTheFirstToThePages)
{
    // The serial ending in 2 goes into the lower slot, yet it is expected second: entries are
    // ordered by serial, not by slot.
    plug(1, "PLW0000000000002");
    plug(2, "PLW0000000000001");
    open();
    EXPECT_EQ(entries(keySelector()),
        (std::vector<std::wstring> { entryOf("PLW0000000000001"), entryOf("PLW0000000000002") }));
    EXPECT_EQ(selection(keySelector()), 0);
    EXPECT_EQ(selectedSerial(), L"PLW0000000000001");
    EXPECT_TRUE(IsWindowEnabled(settingsButton(IDC_VERIFY_PIN)))
        << "the settings page holds the key";

    EXPECT_EQ(windowText(dialog->hwnd()), L"U盾管理工具");
    EXPECT_EQ(tabTexts(control(IDC_PAGES)),
        (std::vector<std::wstring> { L"U盾管理", L"证书管理", L"关于" }));
    EXPECT_EQ(entries(control(IDC_LANGUAGE_SELECTOR)), shippedNames());
    EXPECT_EQ(selection(control(IDC_LANGUAGE_SELECTOR)), 0);
}

// Because the list is sorted, position 1 after opening is the serial ending in 2, which sits in
// slot 1.
TEST_F(MainDialog, SelectionFollowsTheUserThroughArrivalsAndRemovals)
{
    plug(1, "PLW0000000000002");
    plug(2, "PLW0000000000001");
    open();
    choose(IDC_KEY_SELECTOR, 1);
    EXPECT_EQ(selectedSerial(), L"PLW0000000000002");

    // The serial ending in 0 sorts ahead of both, moving the remembered key from index 1 to index
    // 2.
    plug(3, "PLW0000000000000"); // sorts first
    notice(tool::kKeyArrived);
    EXPECT_EQ(entries(keySelector()).size(), 3u);
    EXPECT_EQ(selection(keySelector()), 2) << "the remembered entry stays selected";
    EXPECT_EQ(selectedSerial(), L"PLW0000000000002");

    // Slot 1 holds the selected key; once it is gone the selection falls back to the first
    // remaining entry.
    keys.pull(1); // the selected key leaves
    notice(tool::kKeyRemoved);
    EXPECT_EQ(entries(keySelector()),
        (std::vector<std::wstring> { entryOf("PLW0000000000000"), entryOf("PLW0000000000001") }));
    EXPECT_EQ(selection(keySelector()), 0);
    EXPECT_EQ(selectedSerial(), L"PLW0000000000000");
    EXPECT_TRUE(IsWindowEnabled(settingsButton(IDC_VERIFY_PIN)));

    // Both keys are pulled before a single notice, so one rebuild has to deal with several
    // removals at once.
    keys.pull(2);
    keys.pull(3);
    notice(tool::kKeyRemoved);
    EXPECT_TRUE(entries(keySelector()).empty());
    // An empty list leaves no selection and no selected key; the key buttons turn off, while the
    // update button stays on.
    EXPECT_EQ(selection(keySelector()), CB_ERR);
    EXPECT_EQ(dialog->selectedKey(), nullptr);
    for (int id : { IDC_VERIFY_PIN, IDC_CHANGE_PIN, IDC_CHANGE_LABEL, IDC_KEY_INFO })
        EXPECT_FALSE(IsWindowEnabled(settingsButton(id))) << "key button " << id;
    EXPECT_TRUE(IsWindowEnabled(settingsButton(IDC_UPDATE))) << "the updater needs no key";

    // A key that arrives when the list is empty becomes the selection and turns the key buttons
    // back on.
    plug(4, "PLW0000000000004");
    notice(tool::kKeyArrived);
    EXPECT_EQ(selectedSerial(), L"PLW0000000000004");
    EXPECT_TRUE(IsWindowEnabled(settingsButton(IDC_VERIFY_PIN)));
}

TEST_F(MainDialog, OnlyDeviceChangeNoticesOfKeysAreActedOn)
{
    plug(1, "PLW0000000000001");
    plug(2, "PLW0000000000002");
    open();
    // The key is pulled before the notices, so any notice that was acted on would shrink the list
    // to one entry.
    keys.pull(2);
    // The first three pairs keep a key wParam with another lParam, the next two keep the lParam
    // with another wParam, and the last changes both.
    const std::pair<WPARAM, LPARAM> ignored[] = {
        { tool::kKeyRemoved, 0x218 },
        { tool::kKeyArrived, 0 },
        { tool::kKeyRemoved, 0x219 + 0x10000 },
        { 0x8001, tool::kDeviceChangeNotice },
        { 0x0007, tool::kDeviceChangeNotice },
        { 0, 0 },
    };
    for (const auto& [wParam, lParam] : ignored) {
        // SendMessageW is handled synchronously, so no pump is needed. Even an ignored notice
        // returns 1.
        EXPECT_EQ(SendMessageW(dialog->hwnd(), tool::keyNoticeMessage(), wParam, lParam), 1)
            << std::hex << wParam << " " << lParam;
        EXPECT_EQ(entries(keySelector()).size(), 2u) << std::hex << wParam << " " << lParam;
    }
    // An arrival notice with the right lParam rebuilds the list from the devices, so it also drops
    // the key pulled before.
    EXPECT_EQ(SendMessageW(dialog->hwnd(), tool::keyNoticeMessage(), tool::kKeyArrived,
                  tool::kDeviceChangeNotice),
        1);
    EXPECT_EQ(entries(keySelector()), std::vector<std::wstring> { entryOf("PLW0000000000001") })
        << "an arrival notice also rebuilds the list";
}

TEST_F(MainDialog, LabelChangeRewritesTheSelectedEntryInPlace)
{
    plug(1, "PLW0000000000001");
    plug(2, "PLW0000000000002");
    open();
    choose(IDC_KEY_SELECTOR, 1);
    // The key is read back, relabelled and plugged again into the same slot, which makes the
    // device carry the new label.
    auto key = keys.read(2);
    key.label = "新名字";
    keys.plug(2, key);

    ASSERT_TRUE(dialog->settingsPage().onLabelChanged);
    // The settings page's callback is called directly, as the page would call it after a label
    // edit. The selected entry is rewritten with the new label, and its position is kept.
    dialog->settingsPage().onLabelChanged();
    EXPECT_EQ(entries(keySelector()),
        (std::vector<std::wstring> {
            entryOf("PLW0000000000001"), L"SN:PLW0000000000002   LABEL:新名字" }));
    EXPECT_EQ(selection(keySelector()), 1);
    EXPECT_EQ(dialog->selectedKey()->labelText(), L"新名字");
}

TEST_F(MainDialog, PagesShareTheTabAreaAndSwitchUnlessBusy)
{
    plug(1, "PLW0000000000001");
    open();
    HWND tab = control(IDC_PAGES);
    RECT client {}, firstTab {};
    GetClientRect(tab, &client);
    // The height of the first tab's item rectangle is the height of the tab row that the pages sit
    // below.
    TabCtrl_GetItemRect(tab, 0, &firstTab);
    const HWND pages[] = { dialog->settingsPage().hwnd(), dialog->certificatePage().hwnd(),
        dialog->aboutPage().hwnd() };
    for (HWND page : pages) {
        ASSERT_EQ(GetParent(page), tab);
        RECT place {};
        GetWindowRect(page, &place);
        // Passing two points converts both corners of the RECT from screen coordinates to the
        // tab's client coordinates.
        MapWindowPoints(nullptr, tab, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, client.left - 1);
        EXPECT_EQ(place.right, client.right - 1);
        // For example, with a tab row 20 pixels high, a page's top is 23 pixels below the top of
        // the client area.
        EXPECT_EQ(place.top, client.top + (firstTab.bottom - firstTab.top) + 3);
        EXPECT_EQ(place.bottom, client.bottom + 2);
    }
    // The style bit is read instead of calling IsWindowVisible, because IsWindowVisible also
    // checks the parents, and the modeless dialog is never shown.
    auto visible = [&] {
        std::vector<bool> shown;
        for (HWND page : pages)
            shown.push_back(
                (GetWindowLongW(page, GWL_STYLE) & WS_VISIBLE) != 0); // the dialog is hidden
        return shown;
    };
    EXPECT_EQ(visible(), (std::vector<bool> { true, false, false }));
    chooseTab(1);
    EXPECT_EQ(visible(), (std::vector<bool> { false, true, false }));
    {
        // While the scope is alive, a tab switch puts the tab control back to the first tab and
        // leaves the page that was showing in place.
        tool::BusyScope busy;
        chooseTab(2);
        EXPECT_EQ(TabCtrl_GetCurSel(tab), 0) << "forced back to the first tab";
        EXPECT_EQ(visible(), (std::vector<bool> { false, true, false }))
            << "and nothing else happens";
    }
    // Once the scope has ended, switching works again.
    chooseTab(2);
    EXPECT_EQ(visible(), (std::vector<bool> { false, false, true }));
    chooseTab(0);
    EXPECT_EQ(visible(), (std::vector<bool> { true, false, false }));
}

TEST_F(MainDialog, HelpLinkOpensTheManualOfTheLanguage)
{
    const std::pair<std::uint32_t, const wchar_t*> cases[] = {
        { 2052, L"\\PLW_Manual_CHS.chm" },
        { 1033, L"\\PLW_Manual_EN.chm" },
    };
    // A dialog is opened for each language because the help target is chosen when the dialog is
    // created; reset destroys it before the next case.
    for (const auto& [language, manual] : cases) {
        settings.setUserLanguage(language);
        open();
        const tool::CHyperlink& help = dialog->helpLink();
        ASSERT_TRUE(help.hwnd()) << language;
        EXPECT_EQ(help.target(), test::binFolder() + manual) << language;
        EXPECT_EQ(windowText(help.hwnd()), help.target()) << "the window is titled with its target";
        dialog.reset();
    }
}

TEST_F(MainDialog, LanguageChangeRetitlesTabsAndLinks)
{
    plug(1, "PLW0000000000001");
    open();
    // The web address is saved so the check after the switch can show that a language change
    // alters the link text but not its target.
    const std::wstring address = dialog->webLink().target();
    EXPECT_EQ(dialog->webLink().text(), L"访问银行网站");
    EXPECT_EQ(dialog->helpLink().text(), L"用户手册");
    RECT chinese {};
    GetWindowRect(dialog->helpLink().hwnd(), &chinese);

    // Position 1 holds language 1033.
    choose(IDC_LANGUAGE_SELECTOR, 1);
    EXPECT_EQ(dialog->languageId(), 1033u);
    EXPECT_EQ(settings.userLanguage(), 1033u) << "recorded for the next start";
    EXPECT_EQ(selection(control(IDC_LANGUAGE_SELECTOR)), 1);
    EXPECT_EQ(windowText(dialog->hwnd()), L"U-shield Manager");
    EXPECT_EQ(windowText(control(IDC_KEY_LABEL)), L"Key");
    EXPECT_EQ(windowText(settingsButton(IDC_VERIFY_PIN)), L"Verify PIN");
    EXPECT_EQ(tabTexts(control(IDC_PAGES)),
        (std::vector<std::wstring> { L"U-shield", L"Certificates", L"About" }));
    EXPECT_EQ(dialog->webLink().text(), L"Visit the bank's website");
    EXPECT_EQ(dialog->webLink().target(), address);
    EXPECT_EQ(dialog->helpLink().text(), L"User manual");
    EXPECT_EQ(dialog->helpLink().target(), test::binFolder() + L"\\PLW_Manual_EN.chm");
    EXPECT_EQ(windowText(dialog->helpLink().hwnd()), dialog->helpLink().target());

    // The help link is as wide as its text (in the dialog's client DC) plus 15 pixels.
    RECT english {};
    GetWindowRect(dialog->helpLink().hwnd(), &english);
    // The expected place of 210 and 365 is in the dialog's client coordinates, so the screen
    // rectangle is converted first.
    MapWindowPoints(nullptr, dialog->hwnd(), reinterpret_cast<POINT*>(&english), 2);
    SIZE size {};
    {
        // The block limits the device context's life to the text measurement.
        window_dc client(dialog->hwnd());
        const std::wstring text = dialog->helpLink().text();
        GetTextExtentPoint32W(client.get(), text.c_str(), static_cast<int>(text.size()), &size);
    }
    EXPECT_EQ(english.left, 210);
    EXPECT_EQ(english.top, 365);
    EXPECT_EQ(english.right - english.left, size.cx + 15);
    EXPECT_EQ(english.bottom - english.top, 16);
    // A different width from the Chinese one shows that the link was resized, not only given a new
    // title.
    EXPECT_NE(english.right - english.left, chinese.right - chinese.left);
    EXPECT_EQ(selectedSerial(), L"PLW0000000000001") << "the key stays selected";
}

// Every language of the list, picked in turn, is recorded for the user and gives the
// dialog, its tabs, its pages and its help link the texts of that language's file.
TEST_F(MainDialog, EveryShippedLanguageRetitlesTheDialogWhenPicked)
{
    plug(1, "PLW0000000000001");
    open();
    ASSERT_EQ(entries(control(IDC_LANGUAGE_SELECTOR)), shippedNames());
    std::set<std::vector<std::wstring>> seen;
    // The post-decrement test runs the body for indices size-1 down to 0. Index 0 is the starting
    // language and comes last, so every pick differs from the language showing before it.
    for (std::size_t i = test::kShippedLanguages.size(); i-- > 0;) {
        const std::uint32_t id = test::kShippedLanguages[i].id;
        choose(IDC_LANGUAGE_SELECTOR, static_cast<int>(i));
        EXPECT_EQ(dialog->languageId(), id);
        EXPECT_EQ(settings.userLanguage(), id) << "recorded for the next start";
        EXPECT_EQ(selection(control(IDC_LANGUAGE_SELECTOR)), static_cast<int>(i));

        const std::vector<std::wstring> shown { windowText(dialog->hwnd()),
            windowText(control(IDC_KEY_LABEL)), windowText(control(IDC_LANGUAGE_LABEL)),
            windowText(control(IDCANCEL)), windowText(settingsButton(IDC_VERIFY_PIN)),
            dialog->helpLink().text() };
        const auto main
            = [&](const wchar_t* key) { return shippedText(id, L"IDD_QUILLTOOLS_DIALOG", key); };
        // Each expected key matches, by position, the control read into `shown` above it; the
        // dialog's own texts come from section IDD_QUILLTOOLS_DIALOG, and the button text comes
        // from the settings page's section.
        const std::vector<std::wstring> expected { main(L"CAPTION"), main(L"1004"), main(L"1005"),
            main(L"2"), shippedText(id, L"IDD_DIALOG_USHIELD", L"1037"),
            shippedText(id, L"COMMON_INFO", L"STR_ID_HELP") };
        EXPECT_EQ(shown, expected) << id;
        EXPECT_EQ(tabTexts(control(IDC_PAGES)),
            (std::vector<std::wstring> { shippedText(id, L"COMMON_INFO", L"STR_ID_U_SHIELD"),
                shippedText(id, L"COMMON_INFO", L"STR_ID_CERTIFICATE"),
                shippedText(id, L"COMMON_INFO", L"STR_ID_ABOUT") }))
            << id;
        // Every language must show a set of texts that no earlier pick showed, which catches a
        // pick that left the previous texts in place.
        EXPECT_TRUE(seen.insert(shown).second) << id << " shows the texts of another language";
    }
    EXPECT_EQ(selectedSerial(), L"PLW0000000000001") << "the key stays selected";
}

// Arabic lays the dialog and its pages out from the right: every control sits where
// the mirror image of its place was. Another language lays them out as before.
TEST_F(MainDialog, ArabicMirrorsTheDialogAndAnotherLanguageTurnsItBack)
{
    plug(1, "PLW0000000000001");
    open();
    const auto mirrored = [](HWND window) {
        return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    };
    const std::vector<HWND> controls { control(IDCANCEL), control(IDC_KEY_SELECTOR),
        control(IDC_LANGUAGE_SELECTOR), control(IDC_PAGES), settingsButton(IDC_VERIFY_PIN),
        settingsButton(IDC_UPDATE) };
    const auto places = [&] {
        std::vector<RECT> rects;
        for (HWND window : controls) {
            RECT r {};
            GetWindowRect(window, &r);
            rects.push_back(r);
        }
        return rects;
    };
    RECT frame {};
    // The frame is taken once; the mirror check below relies on the dialog not moving between the
    // two snapshots.
    GetWindowRect(dialog->hwnd(), &frame);
    const std::vector<RECT> before = places();
    EXPECT_FALSE(mirrored(dialog->hwnd()));

    std::size_t arabic = 0;
    while (test::kShippedLanguages[arabic].id != 1025)
        ++arabic;
    choose(IDC_LANGUAGE_SELECTOR, static_cast<int>(arabic));
    ASSERT_EQ(dialog->languageId(), 1025u);
    EXPECT_TRUE(mirrored(dialog->hwnd()));
    EXPECT_TRUE(mirrored(dialog->settingsPage().hwnd()));
    EXPECT_TRUE(mirrored(settingsButton(IDC_VERIFY_PIN)));
    EXPECT_TRUE(mirrored(dialog->helpLink().hwnd())) << "made again in the new language";
    const std::vector<RECT> after = places();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // The control's new distance from the frame's left edge equals its old distance from the
        // frame's right edge. With a frame from 100 to 500 and a control from 120 to 220, the
        // control moves to 380–480.
        EXPECT_EQ(after[i].left - frame.left, frame.right - before[i].right) << "control " << i;
        EXPECT_EQ(after[i].right - after[i].left, before[i].right - before[i].left) << i;
        EXPECT_EQ(after[i].top, before[i].top) << "control " << i;
    }

    // Switching to a language that reads from the left must restore every rectangle exactly, not
    // only clear the style bit.
    choose(IDC_LANGUAGE_SELECTOR, 1); // English
    EXPECT_FALSE(mirrored(dialog->hwnd()));
    EXPECT_FALSE(mirrored(settingsButton(IDC_VERIFY_PIN)));
    EXPECT_FALSE(mirrored(dialog->helpLink().hwnd()));
    const std::vector<RECT> back = places();
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_TRUE(EqualRect(&back[i], &before[i])) << "control " << i;

    dialog.reset();
    // Starting with language 1025 already recorded shows that the mirroring is applied at
    // creation, not only when a language is picked.
    settings.setUserLanguage(1025);
    open();
    EXPECT_TRUE(mirrored(dialog->hwnd())) << "a start in Arabic";
    EXPECT_TRUE(mirrored(settingsButton(IDC_VERIFY_PIN)));
}

TEST_F(MainDialog, WithoutListFileOrTextsTheTemplateCaptionsStay)
{
    // An empty temporary folder as the installation leaves the dialog without a language list. The
    // missing text module leaves it without texts, so the template's own captions and empty tab
    // captions remain.
    test::TempFolder emptyInstallation(L"z7noinstall-");
    settings.setInstallPath(emptyInstallation.path());
    plug(1, "PLW0000000000001");
    open(L"Z7Pinpad_Missing.dll");
    EXPECT_EQ(windowText(dialog->hwnd()), L"QuillTools");
    EXPECT_EQ(windowText(control(IDC_KEY_LABEL)), L"选择U盾");
    EXPECT_EQ(windowText(control(IDCANCEL)), L"退出");
    EXPECT_EQ(windowText(settingsButton(IDC_VERIFY_PIN)), L"验证U盾口令");
    EXPECT_EQ(tabTexts(control(IDC_PAGES)), (std::vector<std::wstring> { L"", L"", L"" }));
    EXPECT_TRUE(entries(control(IDC_LANGUAGE_SELECTOR)).empty());
    EXPECT_EQ(settings.userLanguage(), 2052u) << "no language offered, the user's choice kept";

    EXPECT_EQ(entries(keySelector()), std::vector<std::wstring> { entryOf("PLW0000000000001") });
    EXPECT_EQ(selectedSerial(), L"PLW0000000000001");
    EXPECT_TRUE(IsWindowEnabled(settingsButton(IDC_VERIFY_PIN)));
    // The help target still points to the English manual under the bin folder, even though the
    // user language is still 2052.
    EXPECT_EQ(dialog->helpLink().target(), test::binFolder() + L"\\PLW_Manual_EN.chm");
    EXPECT_TRUE(dialog->webLink().hwnd());
}

// Enter and Escape, aimed at the dialog or one of its controls, never end the modal run;
// closing the window does.
TEST_F(MainDialog, EnterAndEscapeDoNotCloseTheModalDialog)
{
    plug(1, "PLW0000000000001");
    std::atomic<DWORD> threadId { 0 };
    std::atomic<bool> ended { false };
    INT_PTR result = 0;
    // runModal blocks in its own message loop, so the modal dialog runs on a separate thread. This
    // thread finds the dialog's window by polling, up to 500 × 20 ms.
    std::thread modal([&] {
        threadId = GetCurrentThreadId();
        CQuillToolsDlg modalDialog;
        result = modalDialog.runModal(nullptr, IDD_QUILLTOOLS_DIALOG);
        ended = true;
    });
    HWND window = nullptr;
    for (int i = 0; i < 500 && !window; ++i) {
        Sleep(20);
        if (threadId)
            EnumThreadWindows(threadId, firstVisible, reinterpret_cast<LPARAM>(&window));
    }
    ASSERT_TRUE(window) << "the modal dialog did not show";

    for (HWND target :
        { window, GetDlgItem(window, IDCANCEL), GetDlgItem(window, IDC_KEY_SELECTOR) }) {
        for (WPARAM key : { VK_RETURN, VK_ESCAPE }) {
            PostMessageW(target, WM_KEYDOWN, key, 1);
            // The lParam of a key release: a repeat count of 1 with the previous-state and
            // transition bits set.
            PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        }
    }
    // Half a second gives the modal loop time to handle all six key pairs before the check.
    Sleep(500);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(IsWindow(window));

    PostMessageW(window, WM_CLOSE, 0, 0);
    for (int i = 0; i < 500 && !ended; ++i)
        Sleep(20);
    EXPECT_TRUE(ended) << "WM_CLOSE ends the dialog";
    // If closing did not end the dialog, WM_QUIT stops the thread's loop so join does not hang.
    if (!ended)
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
    modal.join();
    // Ending through WM_CLOSE makes runModal return IDCANCEL.
    EXPECT_EQ(result, IDCANCEL);
}
