// The three PIN pad bindings, with and without the library.
#include "key_session.h"
#include "pinpad_library.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace z7;

namespace {

// A module name that does not load, as the first test checks with loaded(), so each binding built
// from it takes its not-available path.
const wchar_t kMissing[] = L"Z7Pinpad_Missing.dll";

// KeyOutcome's message may be null; null becomes an empty string so EXPECT_EQ can compare it with
// a literal.
std::string messageOf(const KeyOutcome& o) { return o.message ? o.message : ""; }

} // namespace

TEST(PinpadBinding, MissingLibraryAnswersNotAvailableAndStillFillsTheBlock)
{
    // run() lays out the parameter block even when the library is absent, so the checks below read
    // it straight from memory and pin down its layout; the size differs between 32-bit and 64-bit
    // builds (181 against 177 bytes), following the pointer width.
    PadIndicatorBinding pad(kMissing);
    EXPECT_FALSE(pad.loaded());
    pad.setLanguage(2052, kPadLanguageId); // skipped, no crash
    // The block is still filled from the arguments: useType comes from PadUseChangePin and
    // verifyArg1 from the 7 passed here.
    EXPECT_EQ(pad.run(PadUseChangePin, 7, token::kUserPin, nullptr), token::kNotAvailable);

    const PadParam& b = pad.block();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&b);
    EXPECT_EQ(b.size, sizeof(void*) == 8 ? 181u : 177u);
    EXPECT_EQ(bytes[12], 32);
    EXPECT_EQ(bytes[13], 28);
    EXPECT_EQ(bytes[14], 1);
    EXPECT_EQ(bytes[15], 7);
    EXPECT_EQ(b.flags & kPadFlagCloseKeys, kPadFlagCloseKeys);
    EXPECT_EQ(b.librarySetting20, 500u);
    EXPECT_EQ(b.useType, static_cast<std::uint32_t>(PadUseChangePin));
    EXPECT_EQ(b.verifyArg2, 2u);
    EXPECT_EQ(b.verifyArg1, 7u);
    EXPECT_EQ(bytes[36], 6);
    EXPECT_EQ(bytes[37], 30);
    EXPECT_EQ(b.windowX, 0);
    EXPECT_EQ(b.windowY, 0);

    // The dialog and text bindings fail the same way: showDialog and applyDialog answer
    // kNotAvailable, and text() answers an empty string.
    PadDialogBinding dialogs(kMissing);
    std::uint32_t record[4] = {};
    EXPECT_EQ(static_cast<std::uint32_t>(dialogs.showDialog(8, record)), token::kNotAvailable);
    PadTextBinding texts(kMissing);
    EXPECT_TRUE(texts.text(L"COMMON_INFO", L"STR_ID_SUCCESS").empty());
    EXPECT_EQ(static_cast<std::uint32_t>(texts.applyDialog(L"IDD_DIALOG_USHIELD", nullptr)),
        token::kNotAvailable);
}

TEST(PinpadBinding, IndicatorWithoutKeyTableFunctionIsNotCalled)
{
    const wchar_t module[] = L"Z7Pinpad_NoKeyInfo.dll";
    PadIndicatorBinding pad(module);
    ASSERT_TRUE(pad.loaded());
    using CallsFn = std::int32_t(Z7_CALL*)();
    const auto calls = procAddress<CallsFn>(GetModuleHandleW(module), "NoKeyInfo_IndicatorCalls");
    ASSERT_NE(calls, nullptr);
    // The library has no Pinpad_GetKeyInfo, so the binding has no key table: run answers
    // kNotAvailable and leaves the counter at 0.
    EXPECT_EQ(pad.run(PadUseCheckPin, 1, token::kUserPin, nullptr), token::kNotAvailable);
    EXPECT_EQ(calls(), 0) << "Pinpad_Indicator is never handed a null key table";
}

class PadSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with one virtual key in slot 3, PIN 12345678, with six of six tries
        // left, and the session has already found it.
        auto key = test::VirtualKeys::makeKey("SN", "D");
        key.pin = "12345678";
        key.maxTries = key.tries = 6;
        keys.plug(3, key);
        ASSERT_TRUE(session.findSingleKey().ok());
    }

    KeyOutcome changePin(const std::string& answer)
    {
        // The queued answer is what the virtual pad replies. Each call uses a fresh default
        // binding, set to the session's language index.
        keys.queueAnswers({ answer });
        PadIndicatorBinding pad;
        pad.setLanguage(session.languageIndex(), kPadLanguageIndex);
        return session.changePinOnPad(pad);
    }

    test::VirtualKeys keys;
    KeySession session;
};

TEST_F(PadSession, PinChangeOutcomes)
{
    auto key = keys.read(3);
    key.tries = 4;
    keys.plug(3, key);
    // With four tries left, a wrong old PIN answers -203.
    KeyOutcome wrong = changePin("pins 00000000 87654321");
    EXPECT_EQ(wrong.code, -203);
    EXPECT_EQ(messageOf(wrong), "The Pin verifed error");

    key.tries = 1;
    keys.plug(3, key);
    // With one try left, the same wrong PIN answers -221 instead.
    KeyOutcome last = changePin("pins 00000000 87654321");
    EXPECT_EQ(last.code, -221);
    EXPECT_EQ(messageOf(last), "The UsbKey is locked");

    // The tries left cannot be read: that says nothing about a lock.
    key.tries = 4;
    keys.plug(3, key);
    // The fault line makes QuillT_ManTokenParam fail with that code, so the number of tries left
    // cannot be read.
    keys.setFaults("QuillT_ManTokenParam 0xE0110006\n");
    EXPECT_EQ(changePin("pins 00000000 87654321"), (KeyOutcome { -300, "Other error" }));
    keys.setFaults("");

    key.tries = 6;
    keys.plug(3, key);
    // A cancel answers -100 and a timeout -105, and neither changes the stored PIN.
    EXPECT_EQ(changePin("cancel"), (KeyOutcome { -100, "The operation canceled." }));
    EXPECT_EQ(changePin("timeout").code, -105);
    EXPECT_EQ(keys.read(3).pin, "12345678");

    EXPECT_TRUE(changePin("pins 12345678 87654321").ok());
    EXPECT_EQ(keys.read(3).pin, "87654321");
}

TEST_F(PadSession, MissingPadIsOtherError)
{
    PadIndicatorBinding pad(kMissing);
    // Both pad operations answer "Other error" without the library; initialiseOnPad's message ends
    // with a period and changePinOnPad's does not.
    const KeyOutcome outcome = session.changePinOnPad(pad);
    EXPECT_EQ(outcome.code, -300);
    EXPECT_EQ(messageOf(outcome), "Other error");
    PadIndicatorBinding pad2(kMissing);
    EXPECT_EQ(messageOf(session.initialiseOnPad(pad2)), "Other error.");
}

TEST_F(PadSession, InitialisationThroughThePad)
{
    keys.queueAnswers({ "cancel" });
    {
        // The inner block destroys the first binding before the second one is constructed.
        PadIndicatorBinding pad;
        EXPECT_EQ(session.initialiseOnPad(pad).code, -100);
    }
    keys.queueAnswers({ "pin 97531864" });
    PadIndicatorBinding pad;
    EXPECT_TRUE(session.initialiseOnPad(pad).ok());
    EXPECT_EQ(keys.read(3).pin, "97531864");
}

TEST_F(PadSession, CheckReportsTheFactoryPinAndLeavesNoPinInTheBlock)
{
    auto key = keys.read(3);
    key.pin = "52525252";
    keys.plug(3, key);
    keys.queueAnswers({ "pin 52525252" });
    PadIndicatorBinding pad;
    // The fourth argument is the session token's login function. After a matching PIN the binding
    // reports defaultPinEntered, and the PIN fields and length in the block are left zeroed.
    EXPECT_EQ(
        pad.run(PadUseCheckPin, 3, token::kUserPin, reinterpret_cast<void*>(session.token().login)),
        0u);
    EXPECT_TRUE(pad.defaultPinEntered());
    const std::uint8_t zeros[kPadPinCapacity] = {};
    EXPECT_EQ(std::memcmp(pad.block().pin, zeros, sizeof zeros), 0);
    EXPECT_EQ(std::memcmp(pad.block().secondPin, zeros, sizeof zeros), 0);
    EXPECT_EQ(pad.block().pinLength, 0);
}
