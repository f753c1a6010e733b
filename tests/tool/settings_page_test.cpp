// The key settings page against the virtual U-shield: PIN operations through the PIN pad
// library, renaming, key information, mode switch, updater and the picture area.
#include "busy_flag.h"
#include "page_fixture.h"
#include "page_texts.h"
#include "resource.h"
#include "text_keys.h"
#include "ushield_setting.h"

#include <array>
#include <cstring>

using namespace z7;
using namespace z7::tool;
using test::shownOf;

namespace {

constexpr std::uint32_t kSlot = 1;
constexpr std::uint32_t kEnglish = 1033;
constexpr std::uint32_t kChinese = 2052;
// The buttons that act on a key; the updater button is not among them, and the enable test expects
// it to stay enabled whether or not a key is set.
constexpr std::array kKeyButtons
    = { IDC_VERIFY_PIN, IDC_CHANGE_PIN, IDC_CHANGE_LABEL, IDC_KEY_INFO, IDC_SWITCH_MODE };

class SettingsPageTest : public test::PageTest {
protected:
    // Plugs a key (PIN 12345678 unless `pin` says otherwise) and opens the page on it.
    void open(std::uint32_t language = kEnglish, const std::string& pin = "12345678")
    {
        // The key must be plugged before listKey looks up its item; an ASSERT here returns from
        // open only, not from the calling test.
        plug(pin);
        key = listKey(kSlot);
        ASSERT_TRUE(key);
        page.setKeyList(&list);
        page.setKey(key);
        ASSERT_TRUE(page.create(parent.get()));
        ShowWindow(page.hwnd(), SW_SHOW);
        page.setLanguage(language);
    }

    // Replaces whatever sits in kSlot with a fresh key, which is how cases restore the PIN (and
    // the rest of the key) that an earlier case may have changed.
    void plug(const std::string& pin)
    {
        auto fresh = test::VirtualKeys::makeKey("PLW0000000000001", "QT000001");
        fresh.pin = pin;
        keys.plug(kSlot, fresh);
    }

    // Renames the key behind the list's back: the item shows the new label only once
    // the page has read the device information again.
    void renameOnKey(const std::string& label)
    {
        // Only the stored key changes here. The list item keeps its old text, so comparing
        // labelText with the text from before the click shows whether the page read the device
        // information again.
        auto onKey = keys.read(kSlot);
        onKey.label = label;
        keys.plug(kSlot, onKey);
    }

    void run(int button, const std::vector<std::string>& answers)
    {
        keys.clearLogs();
        keys.queueAnswers(answers);
        test::click(page.hwnd(), button);
    }

    std::vector<test::ShownFields> messages() const { return shownOf(keys, "message"); }

    CUShieldSetting page;
    TokenItemRef key;
};

TEST_F(SettingsPageTest, CancellingPinEntryShowsNothingAndKeepsTheDeviceInformation)
{
    open();
    for (const int button : { IDC_VERIFY_PIN, IDC_CHANGE_PIN }) {
        SCOPED_TRACE(button);
        const std::wstring before = key->labelText();
        renameOnKey("Renamed meanwhile");
        run(button, { "cancel" });
        // Exactly one PIN entry is shown, and the indicator records the page's result for the
        // cancelled entry as a hexadecimal string.
        const auto pads = shownOf(keys, "indicator");
        ASSERT_EQ(pads.size(), 1u);
        EXPECT_EQ(pads[0].at("result"), "0xFFFFFF9C");
        EXPECT_TRUE(messages().empty());
        // No refresh after a cancel: the label is still the one from before renameOnKey.
        EXPECT_EQ(key->labelText(), before);
        EXPECT_EQ(keys.read(kSlot).pin, "12345678");
    }
}

TEST_F(SettingsPageTest, VerifyAndChangeReportTheirOutcome)
{
    struct Case {
        int button;
        std::vector<std::string> answers;
        const char* text;
        bool refreshed;
        const char* pinAfter;
    };
    // refreshed is true only for the two successes, so only they show the renamed label; a failed
    // change leaves the old PIN.
    const Case cases[] = {
        { IDC_VERIFY_PIN, { "pin 12345678" }, "Verify PIN succeeded", true, "12345678" },
        { IDC_VERIFY_PIN, { "pin 00000000" }, "Verify PIN failed", false, "12345678" },
        { IDC_VERIFY_PIN, { "timeout" }, "Verify PIN failed", false, "12345678" },
        { IDC_CHANGE_PIN, { "pins 12345678 87654321" }, "Change PIN succeeded", true, "87654321" },
        { IDC_CHANGE_PIN, { "pins 00000000 87654321" }, "Change PIN failed", false, "12345678" },
    };
    open();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Re-plugging restores PIN 12345678 after the successful change case set 87654321, and
        // resets the key for every case.
        plug("12345678");
        const std::wstring before = key->labelText();
        // A numbered label differs for each case, so a label refreshed in an earlier case cannot
        // pass for this case's refresh.
        const std::string renamed = "Renamed " + std::to_string(++n);
        renameOnKey(renamed);
        run(c.button, c.answers);

        const auto pads = shownOf(keys, "indicator");
        ASSERT_EQ(pads.size(), 1u);
        EXPECT_EQ(pads[0].at("use"), c.button == IDC_VERIFY_PIN ? "check" : "change");
        EXPECT_EQ(pads[0].at("slot"), "1");
        EXPECT_EQ(pads[0].at("user"), "2");
        const auto shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].at("caption"), c.button == IDC_VERIFY_PIN ? "Verify PIN" : "Change PIN");
        EXPECT_EQ(shown[0].at("text"), c.text);
        EXPECT_EQ(shown[0].at("confirm"), "0");
        // On success the item shows the label set on the key behind the list's back; on failure it
        // keeps the text from before.
        EXPECT_EQ(key->labelText(), c.refreshed ? vkey::widen(renamed) : before);
        EXPECT_EQ(keys.read(kSlot).pin, c.pinAfter);
    }
}

// A key that still has its factory PIN must get a new one at once; the change caption
// and the outcome word are joined without a blank, and the device information is not
// read again on this path.
TEST_F(SettingsPageTest, FactoryPinForcesAChange)
{
    struct Case {
        std::uint32_t language;
        const char* changeAnswer;
        const char* outcome; // null: nothing after the notice
        const char* pinAfter;
    };
    // The Chinese and English successes both leave the new PIN. A wrong old PIN leaves the factory
    // PIN, and so does a cancel, which shows only the factory notice.
    const Case cases[] = {
        { kChinese, "pins 52525252 24681357", "修改口令成功", "24681357" },
        { kEnglish, "pins 52525252 24681357", "Change PINsucceeded", "24681357" },
        { kEnglish, "pins 11111111 24681357", "Change PINfailed", "52525252" },
        { kEnglish, "cancel", nullptr, "52525252" },
    };
    open(kEnglish, "52525252");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changeAnswer);
        // The first case changes the PIN to 24681357, so each case re-plugs the factory PIN before
        // it starts.
        plug("52525252");
        page.setLanguage(c.language);
        const std::wstring before = key->labelText();
        renameOnKey("Renamed meanwhile");
        // The first answer verifies with the factory PIN; the second answers the change entry that
        // the page opens on its own.
        run(IDC_VERIFY_PIN, { "pin 52525252", c.changeAnswer });

        const auto pads = shownOf(keys, "indicator");
        ASSERT_EQ(pads.size(), 2u);
        EXPECT_EQ(pads[0].at("use"), "check");
        EXPECT_EQ(pads[1].at("use"), "change");
        const auto shown = messages();
        // A cancelled change leaves only the factory-PIN notice; every other case adds the outcome
        // message.
        ASSERT_EQ(shown.size(), c.outcome ? 2u : 1u);
        EXPECT_EQ(shown[0].at("caption"), test::padText(c.language, text_key::kDefaultPin));
        EXPECT_EQ(shown[0].at("text"), test::padText(c.language, text_key::kDefaultPinIsInvalid));
        if (c.outcome) {
            EXPECT_EQ(shown[1].at("caption"), test::padText(c.language, text_key::kChangePin));
            EXPECT_EQ(shown[1].at("text"), c.outcome);
        }
        EXPECT_EQ(keys.read(kSlot).pin, c.pinAfter);
        // Even after a successful forced change the label keeps its earlier text, because this
        // path does not read the device information again.
        EXPECT_EQ(key->labelText(), before);
    }
}

// The custom token function sees the bytes that the page hands to the token library.
std::array<std::uint8_t, kPadLabelRecordBytes> g_labelWritten;
int g_labelWrites = 0;

// Wraps the linked token function: a label write has its first kPadLabelRecordBytes bytes copied
// and counted, and every call is then passed on, so the virtual key still stores the label.
TokenResult Z7_CALL recordLabel(std::uint32_t slot, std::uint32_t id, void* data)
{
    if (id == token::kParamLabel && data) {
        std::memcpy(g_labelWritten.data(), data, g_labelWritten.size());
        ++g_labelWrites;
    }
    return linkedToken().manTokenParam(slot, id, data);
}

TEST_F(SettingsPageTest, LabelIsPaddedWithBlanksUpToThirtyTwoBytes)
{
    // Installed before open so that the page's calls to the token library go through recordLabel.
    token.manTokenParam = recordLabel;
    open();
    int labelChanges = 0;
    page.onLabelChanged = [&] { ++labelChanges; };
    // Thirty-two characters, so the label fills the blank-padded part on its own and the expected
    // record has no blanks in it.
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    struct Case {
        std::string answer;
        std::string label; // as the key keeps it; empty: cancelled
    };
    const Case cases[] = {
        { "label 我的U盾", "我的U盾" },
        { "label " + full, full },
        { "cancel", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string old = keys.read(kSlot).label;
        g_labelWrites = 0;
        const int changesBefore = labelChanges;
        run(IDC_CHANGE_LABEL, { c.answer });

        const auto dialogs = shownOf(keys, "label");
        ASSERT_EQ(dialogs.size(), 1u);
        // The rename dialog is offered the label as the key keeps it, without the blanks that pad
        // it on the key.
        EXPECT_EQ(dialogs[0].at("old"), old) << "trailing blanks are not offered for editing";
        if (c.label.empty()) {
            EXPECT_EQ(g_labelWrites, 0);
            EXPECT_TRUE(messages().empty());
            EXPECT_EQ(labelChanges, changesBefore);
            continue;
        }
        ASSERT_EQ(g_labelWrites, 1);
        // Expected record: kLabelBytes blanks with the label's bytes written over their start, and
        // zeros in any bytes after kLabelBytes up to kPadLabelRecordBytes.
        std::array<std::uint8_t, kPadLabelRecordBytes> expected {};
        std::memset(expected.data(), ' ', kLabelBytes);
        std::memcpy(expected.data(), c.label.data(), c.label.size());
        EXPECT_EQ(g_labelWritten, expected);
        EXPECT_EQ(keys.read(kSlot).label, c.label);
        EXPECT_EQ(key->labelText(), vkey::widen(c.label));
        EXPECT_EQ(labelChanges, changesBefore + 1);
        const auto shown = messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].at("text"), "Rename U-shield succeeded");
        // After a successful rename, focus is back on the rename button.
        EXPECT_EQ(GetFocus(), page.item(IDC_CHANGE_LABEL));
    }
}

TEST_F(SettingsPageTest, KeyInformationIsReadAgainAndDoublesAmpersands)
{
    open();
    // The key is changed behind the list's back, so the info dialog can show these values only if
    // the page reads them again.
    auto onKey = keys.read(kSlot);
    onKey.label = "R&D key";
    onKey.memory1 = 1000;
    onKey.memory2 = 24;
    onKey.count = 7;
    keys.plug(kSlot, onKey);
    run(IDC_KEY_INFO, {});
    const auto shown = shownOf(keys, "info");
    ASSERT_EQ(shown.size(), 1u);
    // A single ampersand in static text would be taken as a mnemonic prefix, so the shown label
    // doubles it.
    EXPECT_EQ(shown[0].at("label"), "R&&D key");
    EXPECT_EQ(shown[0].at("serial"), "PLW0000000000001");
    // The capacity is the sum of the two memory fields: 1000 + 24 = 1024.
    EXPECT_EQ(shown[0].at("capacity"), "1024 bytes");
    EXPECT_EQ(shown[0].at("count"), "7");
}

TEST_F(SettingsPageTest, ModeSwitchReportsAllButACancel)
{
    open();
    struct Case {
        const char* answer;
        const char* text; // null: nothing shown
        std::uint32_t modeAfter;
    };
    // Order matters: the cancel case expects mode 1 because the case before it set mode 1.
    const Case cases[] = {
        { "mode 1", "Switch communication mode succeeded", 1 },
        { "cancel", nullptr, 1 },
        { "mode 0", "Switch communication mode succeeded", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        run(IDC_SWITCH_MODE, { c.answer });
        const auto shown = messages();
        ASSERT_EQ(shown.size(), c.text ? 1u : 0u);
        if (c.text) {
            EXPECT_EQ(shown[0].at("text"), c.text);
        }
        EXPECT_EQ(keys.read(kSlot).mode, c.modeAfter);
    }
}

TEST_F(SettingsPageTest, KeyButtonsFollowTheKeyAndTheUpdaterStaysEnabled)
{
    // The page is created with a list but no key set, so every key button starts disabled.
    plug("12345678");
    list.rebuild();
    page.setKeyList(&list);
    ASSERT_TRUE(page.create(parent.get()));
    page.setLanguage(kEnglish);
    for (const int id : kKeyButtons)
        EXPECT_FALSE(IsWindowEnabled(page.item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(page.item(IDC_UPDATE)));

    // With no key, the verify click opens no PIN entry and the queued answer is left unused.
    keys.queueAnswers({ "pin 12345678" });
    test::click(page.hwnd(), IDC_VERIFY_PIN);
    EXPECT_TRUE(shownOf(keys, "indicator").empty()) << "no key, no PIN entry";

    // Setting a key enables every key button.
    page.setKey(list.items().front());
    page.setLanguage(kEnglish);
    for (const int id : kKeyButtons)
        EXPECT_TRUE(IsWindowEnabled(page.item(id))) << id;
    // enableKeyButtons(false) disables only the key buttons; the updater stays enabled.
    page.enableKeyButtons(false);
    for (const int id : kKeyButtons)
        EXPECT_FALSE(IsWindowEnabled(page.item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(page.item(IDC_UPDATE)));
}

TEST_F(SettingsPageTest, BusyFlagKeepsASecondOperationFromStarting)
{
    open();
    // The busy flag is held for the whole test, so each click returns before any dialog opens.
    const BusyScope busy;
    for (const int button : { IDC_VERIFY_PIN, IDC_CHANGE_PIN, IDC_CHANGE_LABEL, IDC_KEY_INFO })
        run(button, { "pin 12345678" });
    EXPECT_TRUE(keys.shown().empty());
    // One queued answer is left over, so none of the clicks consumed an answer.
    EXPECT_EQ(keys.remainingAnswers().size(), 1u);
}

TEST_F(SettingsPageTest, UpdaterIsStarted)
{
    open();
    run(IDC_UPDATE, {});
    bool started = false;
    // The updater's line may appear after the click returns, so the log is polled up to 200 times
    // with 50 ms sleeps, about ten seconds.
    for (int i = 0; i < 200 && !started; ++i) {
        for (const auto& line : keys.shown())
            started = started || line == "updater\tstate=current";
        if (!started)
            Sleep(50);
    }
    EXPECT_TRUE(started);
}

TEST_F(SettingsPageTest, PictureAreaShowsTheLogoWhenInstalled)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    for (const bool installed : { true, false }) {
        SCOPED_TRACE(installed);
        // The temp path plus z7-no-logo names a folder with no logo in it, which gives the
        // not-installed case.
        settings.setInstallPath(installed ? test::binFolder() : std::wstring(temp) + L"z7-no-logo");
        CUShieldSetting shown;
        ASSERT_TRUE(shown.create(parent.get()));
        ShowWindow(shown.hwnd(), SW_SHOW);
        const HWND page = shown.hwnd();

        const HWND panel = test::visibleChild(page, IDC_WHITE_PANEL);
        const HWND logo = test::visibleChild(page, IDC_LOGO);
        ASSERT_TRUE(panel && logo);
        const RECT area = test::rectIn(page, shown.item(IDC_PICTURE_AREA));
        const RECT white = test::rectIn(page, panel);
        // The white panel reaches one pixel past the picture area on the left and at the top, and
        // ends with it at the right and the bottom.
        EXPECT_EQ(white.left, area.left - 1);
        EXPECT_EQ(white.top, area.top - 1);
        EXPECT_EQ(white.right, area.right);
        EXPECT_EQ(white.bottom, area.bottom);
        const RECT picture = test::rectIn(page, logo);
        // The logo is placed at fixed offsets from the panel's centre; for a panel from 100 to 400
        // that is 250 − 105 = 145.
        EXPECT_EQ(picture.left, (white.left + white.right) / 2 - 105);
        EXPECT_EQ(picture.top, (white.top + white.bottom) / 2 - 32);
        const RECT frame = test::rectIn(page, shown.item(IDC_BUTTONS_FRAME));
        EXPECT_EQ(frame.left, 6);
        // The buttons frame starts at x 6, ends 5 pixels left of the panel and has the panel's
        // height.
        EXPECT_EQ(frame.right, white.left - 5);
        EXPECT_EQ(frame.top, white.top);
        EXPECT_EQ(frame.bottom, white.bottom);
        EXPECT_FALSE(IsWindowVisible(shown.item(IDC_SWITCH_MODE)));

        const HDC dc = GetDC(page);
        // The page answers WM_CTLCOLORSTATIC for the panel with the stock white brush and sets the
        // DC's background to white.
        EXPECT_EQ(SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                      reinterpret_cast<LPARAM>(panel)),
            reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
        EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
        ReleaseDC(page, dc);

        const auto bitmap
            = reinterpret_cast<HBITMAP>(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0));
        // A bitmap is loaded only when the install path holds the logo.
        EXPECT_EQ(bitmap != nullptr, installed);
    }
}

TEST_F(SettingsPageTest, WithoutThePinPadLibraryNothingIsShown)
{
    plug("12345678");
    key = listKey(kSlot);
    // A library name that does not load.
    CUShieldSetting alone(L"Z7Pinpad_Missing.dll");
    alone.setKeyList(&list);
    alone.setKey(key);
    ASSERT_TRUE(alone.create(parent.get()));
    alone.setLanguage(kEnglish);
    const std::vector<std::string> answers = { "pin 12345678", "label Other" };
    keys.queueAnswers(answers);
    for (const int button : { IDC_VERIFY_PIN, IDC_CHANGE_PIN, IDC_CHANGE_LABEL, IDC_KEY_INFO })
        test::click(alone.hwnd(), button);
    EXPECT_TRUE(keys.shown().empty());
    // No click showed anything, and every queued answer is left unused.
    EXPECT_EQ(keys.remainingAnswers(), answers);
    // The label is still a fresh key's default; the serial passed to makeKey has no bearing on it.
    EXPECT_EQ(keys.read(kSlot).label, test::VirtualKeys::makeKey("PLW0000000000001", "x").label);
}

} // namespace
