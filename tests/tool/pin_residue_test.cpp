// What the tool leaves of a PIN: after every outcome of verifying and changing the PIN,
// and of the change a factory PIN forces, the parameter blocks the PIN pad library
// filled read back without PIN bytes, and no copy of either PIN is left anywhere in the
// process. The PIN pad is one that leaves its PINs in the block (pin_residue.h), so the
// wiping seen is the tool's own. A certificate deletion's PIN is asked by the provider
// and never passes through the tool: what was typed there is not in the process either.
#include "busy_flag.h"
#include "certificate_page.h"
#include "page_fixture.h"
#include "pin_residue.h"
#include "resource.h"
#include "secure_buffer.h"
#include "ushield_setting.h"

#include <commctrl.h>

using namespace z7;
using namespace z7::tool;
using test::LeavingPadRun;
using test::leavingRun;

namespace {

constexpr std::uint32_t kSlot = 1;
constexpr std::uint32_t kEnglish = 1033;
constexpr auto kPin = test::maskedPin("Q7w!Q7w!");
constexpr auto kNewPin = test::maskedPin("x9Z#m4Kp");

constexpr std::int32_t kCancelled = -100;
constexpr auto kThreeTriesLeft = static_cast<std::int32_t>(token::kWrongPinBase + 3);
constexpr auto kLocked = static_cast<std::int32_t>(token::kWrongPinBase);
constexpr auto kTimedOut = static_cast<std::int32_t>(token::kTimeout);

LeavingPadRun check(std::int32_t result, bool factoryPin = false)
{
    return leavingRun(result, kPin, static_cast<const test::MaskedPin<0>*>(nullptr), factoryPin);
}
LeavingPadRun change(std::int32_t result) { return leavingRun(result, kPin, &kNewPin); }

class ToolPinResidue : public test::PageTest {
protected:
    void SetUp() override { ASSERT_TRUE(pad.loaded()); }

    // A parameter block as the page's operation left it; the header the page filled
    // shows that the bytes are still the block's.
    static void expectWiped(const std::uint8_t (&left)[sizeof(PadParam)])
    {
        PadParam block;
        std::memcpy(&block, left, sizeof block);
        ASSERT_EQ(block.size, sizeof(PadParam)) << "the block's bytes were overwritten";
        ASSERT_EQ(block.verifyArg1, kSlot);
        ASSERT_EQ(block.maxPinLength, kPadMaxPin);
        const std::uint8_t zeros[kPadPinCapacity] = {};
        EXPECT_EQ(std::memcmp(block.pin, zeros, sizeof zeros), 0);
        EXPECT_EQ(std::memcmp(block.secondPin, zeros, sizeof zeros), 0);
        EXPECT_EQ(block.pinLength, 0);
    }

    test::LeavingPad pad;
};

TEST_F(ToolPinResidue, EveryPinOperationLeavesNoPinInItsBlocksOrTheProcess)
{
    struct Case {
        const char* name;
        int button;
        std::vector<LeavingPadRun> runs;
        std::vector<std::wstring> messages;
    };
    const std::wstring verified = L"STR_ID_VERIFYPIN STR_ID_SUCCESS";
    const std::wstring notVerified = L"STR_ID_VERIFYPIN STR_ID_FAIL";
    const std::wstring changed = L"STR_ID_CHANGEPIN STR_ID_SUCCESS";
    const std::wstring notChanged = L"STR_ID_CHANGEPIN STR_ID_FAIL";
    const std::wstring factory = L"STR_ID_DEAULT_PIN_IS_INVALID";
    const Case cases[] = {
        { "verify", IDC_VERIFY_PIN, { check(0) }, { verified } },
        { "verify cancelled", IDC_VERIFY_PIN, { check(kCancelled) }, {} },
        { "verify wrong PIN", IDC_VERIFY_PIN, { check(kThreeTriesLeft) }, { notVerified } },
        { "verify locks", IDC_VERIFY_PIN, { check(kLocked) }, { notVerified } },
        { "verify times out", IDC_VERIFY_PIN, { check(kTimedOut) }, { notVerified } },
        { "change", IDC_CHANGE_PIN, { change(0) }, { changed } },
        { "change cancelled", IDC_CHANGE_PIN, { change(kCancelled) }, {} },
        { "change wrong PIN", IDC_CHANGE_PIN, { change(kThreeTriesLeft) }, { notChanged } },
        { "change locks", IDC_CHANGE_PIN, { change(kLocked) }, { notChanged } },
        { "change times out", IDC_CHANGE_PIN, { change(kTimedOut) }, { notChanged } },
        { "factory PIN changed", IDC_VERIFY_PIN, { check(0, true), change(0) },
            { factory, L"STR_ID_CHANGEPINSTR_ID_SUCCESS" } },
        { "factory PIN change cancelled", IDC_VERIFY_PIN, { check(0, true), change(kCancelled) },
            { factory } },
        { "factory PIN change wrong PIN", IDC_VERIFY_PIN,
            { check(0, true), change(kThreeTriesLeft) },
            { factory, L"STR_ID_CHANGEPINSTR_ID_FAIL" } },
        { "factory PIN change locks", IDC_VERIFY_PIN, { check(0, true), change(kLocked) },
            { factory, L"STR_ID_CHANGEPINSTR_ID_FAIL" } },
        { "factory PIN change times out", IDC_VERIFY_PIN, { check(0, true), change(kTimedOut) },
            { factory, L"STR_ID_CHANGEPINSTR_ID_FAIL" } },
    };
    keys.plug(kSlot, test::VirtualKeys::makeKey("PLW0000000000001", "QT000001"));
    CUShieldSetting page(test::LeavingPad::path().c_str());
    page.setKeyList(&list);
    page.setKey(listKey(kSlot));
    ASSERT_TRUE(page.create(parent.get()));
    page.setLanguage(kEnglish);
    void* const volatile* lastBlock = pad.lastBlock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pad.script(c.runs);
        test::click(page.hwnd(), c.button);
        std::uint8_t left[sizeof(PadParam)];
        test::copyLeftBytes(*lastBlock, left);
        const std::vector<void*> blocks = pad.blocks();
        ASSERT_EQ(blocks.size(), c.runs.size()) << "every run was asked for";
        for (void* block : blocks)
            EXPECT_EQ(block, blocks.back()) << "one block for the operation";
        expectWiped(left);
        EXPECT_EQ(pad.messages(), c.messages);
        EXPECT_EQ(test::occurrencesInMemory(kPin), 0u);
        EXPECT_EQ(test::occurrencesInMemory(kNewPin), 0u);
    }
}

// The provider asks for the PIN of a certificate deletion itself (scripted here: the
// answers file, which the test writes from the masked PIN). A PIN the key does not take
// leaves no copy in the tool's process; a right one cannot be told apart from the copies
// of the virtual key's own file, whatever the tool does.
// (Without the leaving pad loaded: the page's confirmation is the PIN pad stand-in's.)
class ProviderPinResidue : public test::PageTest { };

TEST_F(ProviderPinResidue, ADeletionsPinAskedByTheProviderStaysOutOfTheTool)
{
    // Long enough that no answer line fits a short string's own bytes.
    constexpr auto kTyped = test::maskedPin("Lm3$Lm3$Vb8%Vb8%");
    const std::string device = "T" + std::to_string(GetCurrentProcessId());
    const auto cert = test::readFixture(L"rsa2048.der");
    for (const std::uint8_t tries : { 3, 1 }) {
        SCOPED_TRACE(tries == 1 ? "the wrong PIN locks the key" : "a wrong PIN");
        auto key = test::VirtualKeys::makeKey("PLW0000000000002", device);
        key.tries = tries;
        key.containers.push_back({ "PLW-A", { test::publicKeyBlob(1), cert }, {} });
        keys.plug(kSlot, key);
        CCertificate page;
        page.setKeyList(&list);
        page.setKey(listKey(kSlot));
        ASSERT_TRUE(page.create(parent.get()));
        page.setLanguage(kEnglish, true);
        ListView_SetItemState(page.item(IDC_CERT_LIST), 0, LVIS_SELECTED | LVIS_FOCUSED,
            LVIS_SELECTED | LVIS_FOCUSED);
        {
            std::string answers = "confirm\npin ";
            for (std::size_t i = 0; i < kTyped.size(); ++i)
                answers += kTyped.at(i);
            answers += "\n";
            keys.writeRaw(L"answers.txt", answers);
            secureWipe(answers.data(), answers.size());
        }
        keys.clearLogs();
        test::click(page.hwnd(), IDC_CERT_DELETE);
        EXPECT_EQ(test::shownOf(keys, "csp-pin").size(), 1u) << "the provider asked";

        EXPECT_EQ(keys.read(kSlot).tries, tries - 1) << "the key took the PIN as a wrong one";
        EXPECT_FALSE(keys.read(kSlot).containers[0].exchange.certificate.empty());
        EXPECT_EQ(test::occurrencesInMemory(kTyped), 0u);
    }
}

} // namespace
