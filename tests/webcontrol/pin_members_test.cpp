// The PIN and card members that run the outside PIN pad library, driven by the 64-bit
// script host with the PIN pad in scripted mode.
#include "cert_logic.h"
#include "cert_store.h"
#include "control_fixture.h"
#include "shipped_languages.h"
#include "store_links.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace z7;

namespace {

using Lines = std::vector<std::string>;

// The exit code control.js ends with once it has run every operation it was given; any other code
// means it stopped part way, so the printed lines are incomplete.
constexpr DWORD kScriptCompleted = 100;

class PinMemberTest : public test::RegisteredControlTest {
protected:
    // RegisterCert links certificates under the control's provider in both stores, so removing
    // them after each test keeps the next test's link counts from starting above zero.
    void TearDown() override
    {
        removeCertificates(kProviderName, kStorePersonal, nullptr, 0);
        removeCertificates(kProviderName, kStoreSm2, nullptr, 0);
    }

    // What control.js printed for these operations (after creating the control).
    static Lines script(const std::vector<std::string>& operations)
    {
        // Every script first creates the control by its ProgID. Its "new=ok" line is dropped below
        // so callers compare only their own operations' lines; a failed creation keeps its line
        // and shows up in the comparison.
        std::vector<std::wstring> all { L"new:plw_qmxusbkey.QMXUSBKey" };
        for (const auto& o : operations)
            all.push_back(vkey::widen(o));
        const test::ProgramRun run = test::runScript(L"control.js", all);
        EXPECT_EQ(run.exitCode, kScriptCompleted) << "the script broke off";
        Lines lines = run.lines;
        if (!lines.empty() && lines.front() == "new=ok")
            lines.erase(lines.begin());
        return lines;
    }

    // A key in slot 5 with the factory PIN, `tries` tries left and the language index
    // of English; its exchange pair holds an RSA certificate, its signature pair an SM2 one.
    void plugKey(std::uint8_t tries = 6)
    {
        // The key is rebuilt from scratch on each call, so a loop that calls this per case starts
        // every case from the factory PIN, full containers and the given tries, whatever the
        // previous case changed.
        auto key = test::VirtualKeys::makeKey("PLW0000000000011", "QT000011");
        key.tries = tries;
        key.languageIndex = 1;
        key.containers
            = { { "PLW-RSA-0011", { { 6, 2, 0, 0, 1 }, rsa }, { { 6, 2, 0, 0, 2 }, sm2 } } };
        // Slot 5 is what the pad's indicator line reports as "slot=5".
        keys.plug(5, key);
    }

    // Only links whose provider is the control's are counted, so certificates other providers keep
    // in the same store do not change the expected 0 or 1.
    static std::size_t linksOf(const wchar_t* store)
    {
        const auto links = test::storeLinks(store);
        return static_cast<std::size_t>(std::count_if(links.begin(), links.end(),
            [](const test::StoreLink& l) { return vkey::narrow(l.provider) == kProviderName; }));
    }

    // Drives the virtual keys: plugging, injected faults, queued pad answers and the log of what
    // the pad showed.
    test::VirtualKeys keys;
    std::vector<std::uint8_t> rsa = test::readFixture(L"rsa1024.der");
    std::vector<std::uint8_t> sm2 = test::readFixture(L"sm2.der");
};

// Whole-line equality, not a substring match.
bool contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A text of the PIN pad's section in the shipped file of `language`, as UTF-8.
std::string padText(std::uint32_t language, const wchar_t* key)
{
    // A missing file or key gives an empty string, and a text longer than the 256-character buffer
    // comes back cut short.
    const std::wstring file
        = test::binFolder() + L"\\langs\\" + std::to_wstring(language) + L".ini";
    wchar_t text[256] = {};
    GetPrivateProfileStringW(L"PINPAD", key, L"", text, 256, file.c_str());
    return vkey::narrow(text);
}

} // namespace

TEST_F(PinMemberTest, ChangePinMapsEveryOutcomeOfThePad)
{
    // For each case, `answer` is what the scripted pad returns, `tries` the count before the call
    // and `faults` the key library calls made to fail. The remaining fields are what must be
    // printed and what the key holds afterwards. For example, a wrong old PIN with 4 tries leaves
    // the PIN as it was and 3 tries; with 1 try the count drops to 0 and -221 is reported instead
    // of -203.
    struct Case {
        const char* answer;
        std::uint8_t tries;
        const char* faults;
        const char* printed;
        int lastError;
        const char* pinAfter;
        std::uint8_t triesAfter;
    } cases[] = {
        { "pins 52525252 13572468", 6, "", "ChangePin=0", 0, "13572468", 6 },
        { "pins 11111111 13572468", 4, "", "ChangePin!-203|The Pin verifed error", -203, "52525252",
            3 },
        { "pins 11111111 13572468", 1, "", "ChangePin!-221|The UsbKey is locked", -221, "52525252",
            0 },
        { "cancel", 6, "", "ChangePin!-100|The operation canceled.", -100, "52525252", 6 },
        { "timeout", 6, "", "ChangePin!-105|An internal consistency timer has expired.", -105,
            "52525252", 6 },
        { "pins 52525252 13572468", 6, "QuillT_ChangePin 0xE0110001\n",
            "ChangePin!-300|Other error", -300, "52525252", 6 },
    };
    // Each case replugs the key, resets the faults (the empty string clears them) and clears the
    // logs, so shown() only holds what this case's pad displayed.
    for (const Case& c : cases) {
        plugKey(c.tries);
        keys.setFaults(c.faults);
        keys.clearLogs();
        keys.queueAnswers({ c.answer });
        EXPECT_EQ(script({ "ChangePin", "LastError" }),
            (Lines { c.printed, "LastError=" + std::to_string(c.lastError) }))
            << c.answer;
        const auto key = keys.read(5);
        EXPECT_EQ(key.pin, c.pinAfter) << c.answer;
        EXPECT_EQ(key.tries, c.triesAfter) << c.answer;
        const Lines shown = keys.shown();
        // Language index 1 on the key must reach the pad as language 1033.
        EXPECT_TRUE(contains(shown, "param\tlanguage=1033")) << "the key's language index 1";
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& l) {
            // rfind at position 0 tests for a prefix; the rest of the indicator line carries the
            // result, which differs from case to case.
            return l.rfind("indicator\tuse=change\tslot=5\tuser=2\t", 0) == 0;
        })) << c.answer;
    }
}

// RegisterCert links one certificate into each store first; formatting must then empty the
// containers and drop the "MY" link while the SM2 store's link survives.
TEST_F(PinMemberTest, CustInitCardFormatsWithTheNewPinAndCleansThePersonalStoreOnly)
{
    plugKey();
    keys.queueAnswers({ "pin 24681357" });
    EXPECT_EQ(script({ "RegisterCert", "CustInitCard", "LastError" }),
        (Lines { "RegisterCert=0", "CustInitCard=0", "LastError=0" }));
    const auto key = keys.read(5);
    EXPECT_EQ(key.pin, "24681357");
    EXPECT_TRUE(key.containers.empty()) << "formatted";
    EXPECT_EQ(linksOf(L"MY"), 0u);
    EXPECT_EQ(linksOf(L"PLWBankSM2"), 1u) << "only \"MY\" is cleaned";
    const Lines shown = keys.shown();
    EXPECT_TRUE(contains(shown, "param\tlanguage=1033"));
    EXPECT_TRUE(contains(shown, "indicator\tuse=init\tslot=5\tuser=0\tresult=0x00000000"));
}

// Each case first registers with no faults, so both links exist before CustInitCard runs; only
// then are the case's faults injected, so they hit the format alone.
TEST_F(PinMemberTest, CustInitCardFailuresLeaveKeyAndStoresAlone)
{
    struct Case {
        const char* answer;
        const char* faults;
        const char* printed;
    } cases[] = {
        { "cancel", "", "CustInitCard!-100|The operation canceled." },
        { "timeout", "", "CustInitCard!-105|An internal consistency timer has expired." },
        { "pin 24681357", "QuillT_InitToken 0xE0110001\n", "CustInitCard!-300|Other error." },
    };
    for (const Case& c : cases) {
        plugKey();
        keys.setFaults("");
        ASSERT_EQ(script({ "RegisterCert" }), Lines { "RegisterCert=0" });
        keys.setFaults(c.faults);
        keys.queueAnswers({ c.answer });
        EXPECT_EQ(script({ "CustInitCard" }), Lines { c.printed });
        const auto key = keys.read(5);
        EXPECT_EQ(key.pin, "52525252") << c.answer;
        EXPECT_EQ(key.containers.size(), 1u) << c.answer;
        EXPECT_EQ(linksOf(L"MY"), 1u) << c.answer;
        EXPECT_EQ(linksOf(L"PLWBankSM2"), 1u) << c.answer;
    }
}

// The key count is checked before the pad is opened, so both queued answers stay unused and the
// factory PIN on slot 5 is untouched.
TEST_F(PinMemberTest, TwoKeysFailBeforeAnyPadIsAsked)
{
    plugKey();
    keys.plug(6, test::VirtualKeys::makeKey("PLW0000000000012", "QT000012"));
    keys.queueAnswers({ "pins 52525252 13572468", "pin 24681357" });
    const std::string twoKeys = "!-104|It should exist only one UsbKey";
    EXPECT_EQ(script({ "ChangePin", "CustInitCard", "LastError" }),
        (Lines { "ChangePin" + twoKeys, "CustInitCard" + twoKeys, "LastError=-104" }));
    EXPECT_TRUE(keys.shown().empty()) << "neither the language nor a PIN entry was asked for";
    EXPECT_EQ(keys.remainingAnswers().size(), 2u);
    EXPECT_EQ(keys.read(5).pin, "52525252");
}

// A page stores a language on the key and then asks for a PIN change: the PIN pad opens
// in that language. What the scripted pad recorded (its language, the title and the text
// of its wrong-PIN notice) is held against the shipped file of each language.
TEST_F(PinMemberTest, SetLanguageThenPinEntryShowsThatLanguagesTexts)
{
    // The English title is the baseline against which every other language's title must differ,
    // which catches a shipped file that still holds the English text.
    const std::string english = padText(1033, L"PAD_TITLE_CHANGE");
    for (std::size_t index = 0; index < test::kShippedLanguages.size(); ++index) {
        const auto& language = test::kShippedLanguages[index];
        plugKey();
        keys.clearLogs();
        keys.queueAnswers({ "pins 11111111 13572468" });
        const Lines printed = script({ std::string("SetLanguage:") + language.tag, "ChangePin" });
        ASSERT_EQ(printed.size(), 2u) << language.tag;
        EXPECT_EQ(printed[0], "SetLanguage=0") << language.tag;
        // Only the code prefix is compared because the message text depends on the language. One
        // wrong PIN from 6 tries leaves 5.
        EXPECT_EQ(printed[1].rfind("ChangePin!-205|", 0), 0u) << language.tag << " " << printed[1];
        // SetLanguage stores the language's position in the shipped list as the key's language
        // index.
        EXPECT_EQ(keys.read(5).languageIndex, index) << language.tag;

        const std::string title = padText(language.id, L"PAD_TITLE_CHANGE");
        std::string wrongPin = padText(language.id, L"PAD_WRONG_PIN");
        // The notice text holds "%d" for the tries left; replacing it with "5" gives the exact
        // text the pad showed after one wrong PIN from 6 tries.
        const auto count = wrongPin.find("%d");
        ASSERT_NE(count, std::string::npos) << language.tag;
        wrongPin.replace(count, 2, "5");
        ASSERT_FALSE(title.empty()) << language.tag;
        // English is skipped because its title is the baseline itself.
        if (language.id != 1033) {
            EXPECT_NE(title, english) << language.tag << " shows English";
        }
        const Lines shown = keys.shown();
        EXPECT_TRUE(contains(shown, "param\tlanguage=" + std::to_string(language.id)))
            << language.tag;
        EXPECT_TRUE(contains(
            shown, "notice\tkind=wrong-pin\ttries=5\tcaption=" + title + "\ttext=" + wrongPin))
            << language.tag;
    }
}
