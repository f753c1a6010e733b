// The soft keyboard as a user meets it: real windows under the headless display driver,
// keys clicked by what they show, PIN checks by a verification function of the test's.
#include "control_fixture.h"
#include "control_language.h"
#include "display_info_res.h"
#include "pad_driver.h"
#include "pad_indicator.h"
#include "pad_layouts.h"
#include "product_settings.h"
#include "secure_buffer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <set>
#include <thread>
#include <vector>

using namespace z7;
using namespace z7::web;
using test::PadDriver;

namespace {

// PINs are held masked and are compared through equals, so the tests never spell them out in
// memory.
constexpr auto kRightPin = test::maskedPin("x9Kq2m&Z");
constexpr auto kWrongPin = test::maskedPin("Tr7v!e4J");
constexpr auto kFactoryPin = test::maskedPin("52525252");
// Answers handed out by verifyPin. The tests expect the first to bring a tries-left message and a
// new pad, and the second to end the run with itself as the result.
constexpr TokenResult kThreeTriesLeft = 0xE0110013;
constexpr TokenResult kBlocked = 0xE0110010;

// What the verification function saw and answers.
struct Verification {
    // Answers are used in call order; once the list is used up, every further call answers 0.
    std::vector<TokenResult> answers; // one per call; 0 once they run out
    int calls = 0;
    bool sawRightPin = false;
    bool sawWrongPin = false;
    std::uint32_t arg1 = 0, arg2 = 0;
    // Starts nonzero, so reading 0 afterwards can only come from the block the pad passed in.
    std::uint8_t secondPinFirstByte = 0xEE;
};
thread_local Verification* t_verification = nullptr;
// The verification function only sees the PIN bytes, never a copy of them.
TokenResult Z7_CALL verifyPin(
    std::uint32_t arg1, std::uint32_t arg2, const std::uint8_t* pin, std::uint32_t length)
{
    // This must run on the thread that set t_verification, which is the thread that called Run.
    Verification& v = *t_verification;
    // Example: with answers {kThreeTriesLeft, 0}, call 0 returns kThreeTriesLeft, call 1 returns
    // 0, and call 2 would return 0 as well.
    const TokenResult answer = static_cast<std::size_t>(v.calls) < v.answers.size()
        ? v.answers[static_cast<std::size_t>(v.calls)]
        : 0;
    ++v.calls;
    v.arg1 = arg1;
    v.arg2 = arg2;
    // The flags are sticky, so a PIN seen on any call stays recorded after later calls.
    v.sawRightPin = v.sawRightPin || kRightPin.equals(pin, length);
    v.sawWrongPin = v.sawWrongPin || kWrongPin.equals(pin, length);
    // The pointer must cover both fields: index 64 lies just past the 64-byte first field.
    v.secondPinFirstByte = pin[64]; // the second PIN field follows the first
    return answer;
}

// One pad run on a thread of its own, driven from the test's thread.
class PadRun {
public:
    // The lambda holds block and verification by reference. The future from std::async waits for
    // the thread when destroyed. Each test declares run after block and verification, so the pad
    // has ended before they go away.
    PadRun(PadParam& block, Verification& verification, std::uint32_t layout = pad_key::Full)
        : result_(std::async(std::launch::async, [&block, &verification, layout] {
            t_verification = &verification;
            CPadIndicatorEX pad(nullptr);
            return pad.Run(nullptr, verifyPin, layout, &block, nullptr);
        }))
    {
    }
    std::int32_t result()
    {
        // On timeout the test records a failure and returns 12345, which no test expects. get() is
        // skipped because it would block.
        if (result_.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the pad did not end";
            return 12345;
        }
        return result_.get();
    }

private:
    std::future<std::int32_t> result_;
};

// The defaults 6 and 30 are the range that appears in the "6-30" messages. verifyArg1 7 is what
// the right-PIN test expects verifyPin to receive as arg1.
PadParam checkPinBlock(std::uint8_t minimum = 6, std::uint8_t maximum = 30)
{
    PadParam block {};
    block.size = sizeof block;
    block.flags = kPadFlagCloseKeys;
    block.useType = PadUseCheckPin;
    block.verifyArg1 = 7;
    block.minPinLength = minimum;
    block.maxPinLength = maximum;
    return block;
}

// An empty range counts as zeroed.
bool zeroed(const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i])
            return false;
    return true;
}

bool pinFieldsZeroed(const PadParam& block)
{
    // The length must be zero as well, so that no stale length points into wiped bytes.
    return zeroed(block.pin, sizeof block.pin) && zeroed(block.secondPin, sizeof block.secondPin)
        && block.pinLength == 0;
}

class PadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Texts are loaded from the test binaries folder, and index 1 makes the expected strings
        // English.
        settings.setInstallPath(test::binFolder());
        setUiLanguageFromIndex(1); // en_US
    }

    // The digit and letter faces of the full keyboard, by position.
    static std::wstring arrangement(const PadDriver& pad)
    {
        // Keys are concatenated in control identifier order. Two results are equal only when every
        // shuffled key shows the same face in the same place.
        std::wstring faces;
        const PadKey* table = padLayoutTable(pad_key::Full);
        // table is indexed by id - kKeyFirst, so every identifier that faces() returns must have a
        // table entry.
        for (const auto& [id, face] : pad.faces())
            if (table[id - pad_control::kKeyFirst].shuffleClass != pad_key::Fixed)
                faces += face;
        return faces;
    }

    test::SavedProductSettings settings;
};

} // namespace

TEST_F(PadTest, ArrangementsKeepTheirClassesAndDifferWithinOneSecond)
{
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    EXPECT_EQ(test::windowText(pad.window()), L"Verify PIN");

    const PadKey* table = padLayoutTable(pad_key::Full);
    int sameSecond = 0;
    // At least six showings, and more on a loaded machine until two fell in one second.
    for (int round = 0; round < 40 && (round < 6 || sameSecond == 0); ++round) {
        const std::time_t before = std::time(nullptr);
        const std::wstring first = arrangement(pad);
        pad.click(pad_control::kToggle); // hides the keyboard
        pad.click(pad_control::kToggle); // shows a new arrangement
        const std::wstring second = arrangement(pad);
        // std::time has one-second resolution. Only when both readings fall in the same second
        // must the two arrangements differ.
        if (std::time(nullptr) == before) {
            ++sameSecond;
            EXPECT_NE(first, second) << "a new arrangement in the same second";
        }
        const auto faces = pad.faces();
        // The full layout shows 73 keys.
        ASSERT_EQ(faces.size(), 73u);
        std::multiset<wchar_t> digits, letters;
        for (const auto& [id, face] : faces) {
            const PadKey& key = table[id - pad_control::kKeyFirst];
            // Labels longer than one character are allowed only for the ampersand and for codes of
            // 240 and above or 10.
            ASSERT_TRUE(face.size() == 1 || face == L"&&" || key.code >= 240 || key.code == 10);
            if (key.shuffleClass == pad_key::Digit) {
                digits.insert(face[0]);
            } else if (key.shuffleClass == pad_key::Letter) {
                letters.insert(face[0]);
            } else if (key.code < 240 && key.code != pad_key::CapsSwitch) {
                EXPECT_EQ(face, padCodeText(key.code)) << "symbols never move";
            }
        }
        // A multiset iterates in sorted order, so these strings hold only when each digit and each
        // letter appears exactly once.
        EXPECT_EQ(std::wstring(digits.begin(), digits.end()), L"0123456789");
        EXPECT_EQ(std::wstring(letters.begin(), letters.end()), L"abcdefghijklmnopqrstuvwxyz");
    }
    EXPECT_GT(sameSecond, 0) << "no two showings fell in one second";
    // These two positions stay fixed across showings; pressChar relies on the case key being at
    // kKeyFirst + 44.
    EXPECT_EQ(pad.faces().at(pad_control::kKeyFirst + 14), L"Back");
    EXPECT_EQ(pad.faces().at(pad_control::kKeyFirst + 44), L"Caps");

    pad.click(pad_control::kCancel);
    // -100 is the result every cancel route is expected to give.
    EXPECT_EQ(run.result(), -100);
    EXPECT_EQ(verification.calls, 0);
}

TEST_F(PadTest, NumericPadNeverChanges)
{
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification, pad_key::Numeric);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    for (int round = 0; round < 3; ++round) {
        std::wstring faces;
        for (const auto& [id, face] : pad.faces())
            faces += face + L"|";
        // Faces are joined in identifier order with "|" separators. The same string after each
        // hide-and-show means the numeric layout is not shuffled.
        EXPECT_EQ(faces, L"7|8|9|Back|4|5|6|Enter|1|2|3|0|Clear|Cancel|");
        pad.click(pad_control::kToggle);
        pad.click(pad_control::kToggle);
    }
    RECT enter {}, seven {};
    GetWindowRect(pad.button(pad_control::kKeyFirst + 7), &enter);
    GetWindowRect(pad.button(pad_control::kKeyFirst), &seven);
    // Enter is expected to be 3 * 64 + 2 * 2 = 196 pixels tall: three key heights plus two
    // spacings of 2.
    EXPECT_EQ(enter.bottom - enter.top, 3 * 64 + 2 * 2) << "64 x 64 keys, Enter three rows tall";
    EXPECT_EQ(seven.right - seven.left, 64);
    pad.press(L"Cancel");
    EXPECT_EQ(run.result(), -100);
}

TEST_F(PadTest, RightPinWithAnUpperCaseLetterThroughShuffledKeys)
{
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    // The last letter typed is upper case, so the case key is left showing "lower".
    ASSERT_TRUE(pad.type(kRightPin)); // "x9Kq2m&Z": Caps on for K, off for q, on for Z
    EXPECT_EQ(pad.faces().at(pad_control::kKeyFirst + 44), L"lower") << "upper-case mode on";
    EXPECT_EQ(pad.strength(), L"Strong");
    // Eight characters typed give eight mask characters in the field.
    EXPECT_EQ(test::windowText(GetDlgItem(pad.window(), pad_control::kField)), L"????????")
        << "the field's text is masks only";
    pad.click(pad_control::kOk);
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(verification.calls, 1);
    EXPECT_TRUE(verification.sawRightPin);
    EXPECT_EQ(verification.arg1, 7u);
    // After a successful check the PIN stays in the block with its length, and it is not marked as
    // the factory PIN.
    EXPECT_EQ(block.pinLength, kRightPin.size());
    EXPECT_TRUE(kRightPin.equals(block.pin, block.pinLength));
    EXPECT_EQ(block.defaultPinEntered, 0);
}

TEST_F(PadTest, StrengthFollowsEveryKey)
{
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    EXPECT_EQ(pad.strength(), L"");
    const struct {
        char key;
        const wchar_t* strength;
    } steps[] = { { 'a', L"Weak" }, { 'b', L"Weak" }, { '7', L"Medium" }, { 'Q', L"Strong" } };
    for (const auto& s : steps) {
        ASSERT_TRUE(pad.pressChar(s.key));
        EXPECT_EQ(pad.strength(), s.strength) << s.key;
    }
    // Back removes the Q, so strength returns to the value it had after "ab7"; Clear empties the
    // field and the strength text.
    pad.press(L"Back");
    EXPECT_EQ(pad.strength(), L"Medium");
    pad.press(L"Clear");
    EXPECT_EQ(pad.strength(), L"");
    pad.press(L"Cancel"); // the Cancel key
    EXPECT_EQ(run.result(), -100);
}

TEST_F(PadTest, LengthOutsideTheRangeShowsTheRangeAndTheFieldStaysOpen)
{
    struct Case {
        std::uint8_t minimum, maximum;
        const char* typed;
        const wchar_t* message;
    } cases[] = {
        { 6, 30, "abcde", L"The PIN must have 6-30 characters." },
        { 8, 8, "abcdefg", L"The PIN must have 8 characters." },
        { 40, 20, "abc", L"The PIN must have 20 characters." }, // minimum above maximum
    };
    for (const Case& c : cases) {
        PadParam block = checkPinBlock(c.minimum, c.maximum);
        Verification verification;
        PadRun run(block, verification);
        const PadDriver pad(test::waitForPad());
        ASSERT_TRUE(pad.window());
        for (const char* k = c.typed; *k; ++k)
            ASSERT_TRUE(pad.pressChar(*k));
        // OK is clicked from a second thread, because its handler shows the modal information
        // dialog. That thread's BM_CLICK send waits until the dialog is closed, and this thread
        // reads and closes the dialog.
        std::thread ok([&] { pad.click(pad_control::kOk); });
        const HWND info = test::waitForInfo();
        EXPECT_EQ(test::windowText(info), L"Verify PIN");
        EXPECT_EQ(GetWindow(info, GW_OWNER), pad.window()) << "over the pad";
        EXPECT_EQ(test::readAndCloseInfo(info), c.message) << c.typed;
        // The join follows readAndCloseInfo; until the dialog closes, the click does not return.
        ok.join();
        EXPECT_TRUE(IsWindowVisible(pad.window())) << "the pad stays open";
        // A refused length must leave both PIN fields and the length zero, and must not reach
        // verifyPin.
        EXPECT_TRUE(pinFieldsZeroed(block)) << "the refused PIN is not kept";
        EXPECT_EQ(verification.calls, 0);
        pad.click(pad_control::kCancel);
        EXPECT_EQ(run.result(), -100);
    }
}

TEST_F(PadTest, RangeTextInChinese)
{
    // Index 0 selects Chinese texts, so the title and the range message are expected in Chinese.
    setUiLanguageFromIndex(0);
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    EXPECT_EQ(test::windowText(pad.window()), L"验证口令");
    // The field is empty and below the minimum, so the range message appears while the same thread
    // pattern as above keeps OK from blocking this thread.
    std::thread ok([&] { pad.click(pad_control::kOk); });
    EXPECT_EQ(test::readAndCloseInfo(test::waitForInfo()), L"口令长度应为 6-30 位。");
    ok.join();
    pad.click(pad_control::kCancel);
    EXPECT_EQ(run.result(), -100);
}

// In Arabic the pad is laid out from the right: its PIN caption right of the OK button.
TEST_F(PadTest, ArabicPadIsMirrored)
{
    // The comment on the call names index 8 as ar_SA.
    setUiLanguageFromIndex(8); // ar_SA
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    EXPECT_EQ(test::windowText(pad.window()), controlText(L"PAD_USE_TYPE_CHECKPIN"));
    // A mirrored pad carries WS_EX_LAYOUTRTL.
    EXPECT_NE(GetWindowLongPtrW(pad.window(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0);
    RECT caption {}, ok {};
    GetWindowRect(pad.button(pad_control::kPinLabel), &caption);
    GetWindowRect(pad.button(pad_control::kOk), &ok);
    // In screen coordinates the PIN caption lies entirely to the right of the OK button.
    EXPECT_GE(caption.left, ok.right);
    pad.click(pad_control::kCancel);
    EXPECT_EQ(run.result(), -100);
}

TEST_F(PadTest, WrongPinShowsTheTriesAndAsksAgainThenTheRightOneIsKept)
{
    PadParam block = checkPinBlock();
    Verification verification;
    verification.answers = { kThreeTriesLeft, 0 };
    PadRun run(block, verification);
    const PadDriver first(test::waitForPad());
    ASSERT_TRUE(first.window());
    ASSERT_TRUE(first.type(kWrongPin));
    first.click(pad_control::kOk);
    const HWND info = test::waitForInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(test::windowText(info), L"Verify PIN");
    // The first answer makes the pad report the tries left and ask again.
    EXPECT_EQ(test::readAndCloseInfo(info), L"Wrong PIN. You have 3 tries left.");

    // A new pad window is waited for, and its field must start empty.
    const PadDriver second(test::waitForPad());
    ASSERT_TRUE(second.window()) << "asked again";
    EXPECT_EQ(test::windowText(GetDlgItem(second.window(), pad_control::kField)), L"")
        << "an empty field";
    ASSERT_TRUE(second.type(kRightPin));
    second.click(pad_control::kOk);
    EXPECT_EQ(run.result(), 0);
    EXPECT_EQ(verification.calls, 2);
    EXPECT_TRUE(verification.sawWrongPin && verification.sawRightPin);
    // This byte is from the last call, so the second PIN field held zero when the right PIN was
    // checked.
    EXPECT_EQ(verification.secondPinFirstByte, 0);
    EXPECT_TRUE(kRightPin.equals(block.pin, block.pinLength));
    // The bytes after the kept length must be zero, so no part of the earlier PIN remains behind
    // the right one.
    EXPECT_TRUE(zeroed(block.pin + block.pinLength, sizeof block.pin - block.pinLength))
        << "nothing of the wrong PIN behind the right one";

    // Only the block holds the PIN; wiped, no copy is left anywhere in the process.
    EXPECT_EQ(test::occurrencesInMemory(kRightPin), 1u);
    // After the wipe, no copy of either PIN may be found anywhere in the process.
    secureWipe(block.pin, sizeof block.pin);
    EXPECT_EQ(test::occurrencesInMemory(kRightPin), 0u);
    EXPECT_EQ(test::occurrencesInMemory(kWrongPin), 0u);
}

TEST_F(PadTest, BlockedPinIsShownAndEndsTheRunWithNoPinLeft)
{
    PadParam block = checkPinBlock();
    Verification verification;
    verification.answers = { kBlocked };
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    ASSERT_TRUE(pad.type(kWrongPin));
    pad.click(pad_control::kOk);
    const HWND info = test::waitForInfo();
    ASSERT_TRUE(info);
    // The second line of the dialog is visible but empty for this message.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(info, IDC_INFO_SECOND)));
    EXPECT_EQ(test::windowText(GetDlgItem(info, IDC_INFO_SECOND)), L"");
    EXPECT_EQ(test::readAndCloseInfo(info), L"Your PIN is blocked. Please contact your bank.");
    // The verification answer itself becomes the run's result, and both PIN fields are cleared.
    EXPECT_EQ(run.result(), static_cast<std::int32_t>(kBlocked));
    EXPECT_EQ(verification.calls, 1);
    EXPECT_TRUE(pinFieldsZeroed(block));
    EXPECT_EQ(test::occurrencesInMemory(kWrongPin), 0u);
}

TEST_F(PadTest, EveryCancelRouteEndsWithMinus100AndZeroedPinFields)
{
    enum Route { CancelButton, CancelKey, Escape, CloseBox };
    for (Route route : { CancelButton, CancelKey, Escape, CloseBox }) {
        PadParam block = checkPinBlock();
        // Fields and length are prefilled, so clearing is observable even for bytes the pad never
        // wrote.
        std::fill(std::begin(block.pin), std::end(block.pin), 0xAA);
        std::fill(std::begin(block.secondPin), std::end(block.secondPin), 0xBB);
        block.pinLength = 9;
        Verification verification;
        PadRun run(block, verification);
        const PadDriver pad(test::waitForPad());
        ASSERT_TRUE(pad.window());
        ASSERT_TRUE(pad.type(kRightPin));
        switch (route) {
        case CancelButton:
            pad.click(pad_control::kCancel);
            break;
        case CancelKey:
            pad.press(L"Cancel");
            break;
        case Escape:
            // Posted rather than sent, so this thread does not wait inside the handler; result()
            // does the waiting. A dialog's Escape key produces WM_COMMAND with IDCANCEL.
            PostMessageW(pad.window(), WM_COMMAND, IDCANCEL, 0);
            break;
        case CloseBox:
            // The close box arrives as WM_SYSCOMMAND with SC_CLOSE.
            PostMessageW(pad.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        EXPECT_EQ(run.result(), -100) << route;
        EXPECT_TRUE(pinFieldsZeroed(block)) << route;
        EXPECT_EQ(verification.calls, 0);
        // After a cancel, the typed PIN must not remain anywhere in memory.
        EXPECT_EQ(test::occurrencesInMemory(kRightPin), 0u) << route;
    }
}

TEST_F(PadTest, FactoryPinIsMarkedOnlyWhenItIsTheWholePinConfirmedWithEnter)
{
    // The factory PIN alone is marked with 1. With one more '5' it becomes nine characters, is not
    // marked, and its length is 9.
    for (const bool extra : { false, true }) {
        PadParam block = checkPinBlock();
        Verification verification;
        PadRun run(block, verification);
        const PadDriver pad(test::waitForPad());
        ASSERT_TRUE(pad.window());
        ASSERT_TRUE(pad.type(kFactoryPin));
        if (extra)
            pad.pressChar('5');
        // A physical Enter in the field is the OK command.
        PostMessageW(
            GetDlgItem(pad.window(), pad_control::kField), WM_KEYDOWN, VK_RETURN, 0x001C0001);
        // The Enter press must end the run with 0, just as OK does.
        EXPECT_EQ(run.result(), 0);
        EXPECT_EQ(block.defaultPinEntered, extra ? 0 : 1) << extra;
        EXPECT_EQ(block.pinLength, extra ? 9 : 8);
    }
}

TEST_F(PadTest, BadInputStaysInsideTheBlock)
{
    // A maximum above the 64-byte PIN field: the field takes 64 characters, no more.
    PadParam block = checkPinBlock(6, 200);
    // The reserved bytes after the PIN fields are copied before the run, so any write past the
    // fields shows up in the comparison at the end.
    std::uint8_t after[12] = {};
    std::copy(std::begin(block.reserved), std::end(block.reserved), after);
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    // Seventy presses cycle through a..z, yet the field stops at 64 characters.
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(pad.pressChar(static_cast<char>('a' + i % 26)));
    EXPECT_EQ(test::windowText(GetDlgItem(pad.window(), pad_control::kField)).size(), 64u);

    // Presses that are not a key's own click, and identifiers beyond the table.
    SendMessageW(pad.window(), WM_COMMAND, MAKEWPARAM(pad_control::kKeyFirst + 20, BN_CLICKED), 0);
    SendMessageW(pad.window(), WM_COMMAND, MAKEWPARAM(pad_control::kKeyFirst + 20, BN_CLICKED),
        reinterpret_cast<LPARAM>(pad.button(pad_control::kKeyFirst + 21)));
    for (int id = pad_control::kKeyFirst + 73; id <= pad_control::kKeyFirst + 140; ++id)
        SendMessageW(pad.window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    EXPECT_EQ(test::windowText(GetDlgItem(pad.window(), pad_control::kField)).size(), 64u);

    pad.click(pad_control::kOk);
    EXPECT_EQ(run.result(), 0);
    // Only the 64 characters the field took are stored.
    EXPECT_EQ(block.pinLength, 64);
    EXPECT_TRUE(std::equal(std::begin(after), std::end(after), std::begin(block.reserved)))
        << "nothing written past the PIN fields";
}

TEST_F(PadTest, UnknownLayoutAndMissingTextsStillAnswer)
{
    test::TempFolder emptyInstallation(L"z7pad-");
    settings.setInstallPath(emptyInstallation.path()); // no language files at all
    // With no language files, index 42 and layout 5, the pad still opens with no keys and an empty
    // title, and Cancel still gives -100.
    setUiLanguageFromIndex(42);
    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification, 5);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    EXPECT_TRUE(pad.faces().empty()) << "no table, no keys";
    EXPECT_EQ(test::windowText(pad.window()), L"");
    pad.click(pad_control::kCancel);
    EXPECT_EQ(run.result(), -100);
}

TEST_F(PadTest, OnlyAFieldOfThePadBecomesTheTarget)
{
    // A window elsewhere that would record what the pad sends it.
    static int received = 0;
    received = 0;
    WNDCLASSW cls {};
    cls.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_PADKEY)
            ++received;
        return DefWindowProcW(w, m, wp, lp);
    };
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"Z7PadTargetProbe";
    RegisterClassW(&cls);
    HWND foreign = CreateWindowExW(0, cls.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
        nullptr, cls.hInstance, nullptr);
    ASSERT_TRUE(foreign);

    PadParam block = checkPinBlock();
    Verification verification;
    PadRun run(block, verification);
    const PadDriver pad(test::waitForPad());
    ASSERT_TRUE(pad.window());
    // SendMessageW returns only after the pad has handled the message, so the target is set before
    // the key press.
    SendMessageW(pad.window(), WM_PADTARGET, 0, reinterpret_cast<LPARAM>(foreign));
    ASSERT_TRUE(pad.pressChar('a'));
    // The foreign window must receive no WM_PADKEY, while the pad's own field takes the character.
    EXPECT_EQ(received, 0);
    EXPECT_EQ(test::windowText(GetDlgItem(pad.window(), pad_control::kField)), L"?");
    // Closing this way ends the run with 0 after one verification of the typed PIN.
    SendMessageW(pad.window(), WM_PADCLOSE, 0, 0);
    EXPECT_EQ(run.result(), 0) << "closed with 0 and verified";
    EXPECT_EQ(verification.calls, 1);
    DestroyWindow(foreign);
}
