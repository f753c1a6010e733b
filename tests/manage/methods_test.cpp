// The four methods against the virtual U-shield, each scenario run by both kinds of
// counter client: early-bound C++ and JScript in the 64-bit script host.
#include "manage_bench.h"
#include "manage_clients.h"

#include <gtest/gtest.h>

#include <functional>

using namespace z7::test;
using z7::vkey::VirtualKey;

namespace {

// Which kind of client a parameterised test uses for its scenario.
enum class Client { EarlyBound, Script };

// What both clients must report. value is compared only when code is 0.
struct Expected {
    Expected(std::int32_t c, std::wstring t, std::wstring v = {})
        : code(c)
        , text(std::move(t))
        , value(std::move(v))
    {
    }
    std::int32_t code = 0;
    std::wstring text;
    std::wstring value; // the result on success
};

// arrange runs before the logs are cleared and verify runs after the call, both on the same bench.
// Either may be null.
struct Scenario {
    const char* name;
    Method method;
    PinArgument argument;
    std::function<void(ManageBench&)> arrange;
    Expected expected;
    std::function<void(ManageBench&)> verify;
};

// Lets gtest print a scenario by its name instead of dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// A failed lookup leaves the result argument as it was.
bool lookupFailure(std::int32_t code)
{
    // These are the codes the scenarios expect when the key cannot be looked up or read: -102 for
    // no key, -104 for two keys and -302 for an unreadable record. The test uses this to predict
    // whether pulRet was written.
    return code == -101 || code == -102 || code == -104 || code == -302;
}

// Starts from the customer key and applies one change, so a scenario differs from the default in
// one field only.
VirtualKey keyWith(const std::function<void(VirtualKey&)>& change)
{
    VirtualKey key = ManageBench::customerKey();
    change(key);
    return key;
}

void plugCustomerKey(ManageBench& bench) { bench.keys.plug(1, ManageBench::customerKey()); }

// The expected presence after a failed or cancelled initialisation, and after a successful one.
const SeededPresence kAllKept { true, true, true };
const SeededPresence kPersonalRemoved { false, true, true };

// Spelled exactly as the server returns it, since the text is compared character for character.
const std::wstring kNoKeyText = L"There isnot any UsbKey";

std::vector<Scenario> scenarios()
{
    // Each scenario runs twice, once per client, on a fresh bench each time.
    return {
        { "EmptyPinLogsInWithTheDefaultPin", Method::BankLogin, { L"" },
            [](ManageBench& b) { b.keys.plug(1, keyWith([](VirtualKey& k) { k.tries = 4; })); },
            { 0, L"", L"0" },
            [](ManageBench& b) {
                // The key was plugged with 4 tries, and a right PIN brings it back to 6.
                EXPECT_EQ(b.keys.read(1).tries, 6) << "a right PIN restores the tries";
                // length=8 shows that the empty PIN was replaced by the 8-character default before
                // login.
                EXPECT_EQ(b.keys.calls(),
                    ManageBench::lookupThen({ "QuillT_Login slot=1 user=2 length=8" }));
            } },
        { "GivenPinLogsIn", Method::BankLogin, { L"24681357" },
            [](ManageBench& b) {
                // The key's PIN is set to the given one, so login succeeds without the default.
                b.keys.plug(1, keyWith([](VirtualKey& k) { k.pin = "24681357"; }));
            },
            { 0, L"", L"0" }, nullptr },
        { "WrongPinIsOtherErrorAndCostsATry", Method::BankLogin, { L"11111111" }, plugCustomerKey,
            { -300, L"Other error" }, [](ManageBench& b) { EXPECT_EQ(b.keys.read(1).tries, 5); } },
        { "PinLongerThan64BytesIsRefusedBeforeTheKey", Method::BankLogin, { L"1", 65 },
            plugCustomerKey, { -106, L"The parameter is error." },
            [](ManageBench& b) {
                // 65 copies of "1" are 65 bytes, one over the limit, so no try is spent and
                // nothing is logged.
                EXPECT_EQ(b.keys.read(1).tries, 6);
                EXPECT_TRUE(b.keys.calls().empty()) << "the key is not even looked up";
            } },
        { "MegabytePinIsRefusedBeforeTheKey", Method::BankLogin, { L"7", 1u << 20 },
            plugCustomerKey, { -106, L"The parameter is error." },
            [](ManageBench& b) {
                // 1u << 20 copies must be refused by the same length check, with no sign of
                // truncation.
                EXPECT_EQ(b.keys.read(1).tries, 6);
                EXPECT_TRUE(b.keys.calls().empty());
            } },
        { "PinWithACharacterOutsideTheCodePageIsRefused", Method::BankLogin, { L"1234\u0915678" },
            plugCustomerKey, { -106, L"The parameter is error." },
            [](ManageBench& b) {
                // U+0915 cannot be converted to the code page, so the PIN is refused before the
                // key is looked up.
                EXPECT_EQ(b.keys.read(1).tries, 6);
                EXPECT_TRUE(b.keys.calls().empty());
            } },
        { "InitFormatsWithTheDefaultPinAndRemovesTheProvidersPersonalCertificates",
            Method::BankInitUsbkey, {},
            [](ManageBench& b) {
                // A non-default PIN and a low try count show that the format resets both.
                b.keys.plug(1, keyWith([](VirtualKey& k) {
                    k.pin = "99999999";
                    k.tries = 2;
                    k.languageIndex = 4; // French
                }));
                b.seedCertificates();
            },
            { 0, L"", L"0" },
            [](ManageBench& b) {
                const VirtualKey key = b.keys.read(1);
                // After the format, the PIN equals the default and the try count is back at the
                // key's maximum.
                EXPECT_EQ(key.pin, "52525252");
                EXPECT_EQ(key.tries, key.maxTries);
                EXPECT_EQ(b.presence(), kPersonalRemoved);
                EXPECT_EQ(b.keys.shown(), std::vector<std::string> { "param\tlanguage=1036" })
                    << "the pad speaks the key's language";
                EXPECT_EQ(b.keys.calls(), ManageBench::lookupThen({ "QuillT_InitToken slot=1" }));
            } },
        { "FailedFormatRemovesNothing", Method::BankInitUsbkey, {},
            [](ManageBench& b) {
                b.keys.plug(1, keyWith([](VirtualKey& k) { k.pin = "99999999"; }));
                // Makes the key's InitToken fail with the given status. The PIN and all three
                // certificates must then stay as they were.
                b.keys.setFaults("QuillT_InitToken 0xE0110005\n");
                b.seedCertificates();
            },
            { -301, L"Format UsbKey error." },
            [](ManageBench& b) {
                EXPECT_EQ(b.keys.read(1).pin, "99999999");
                EXPECT_EQ(b.presence(), kAllKept);
            } },
        { "FormatTimingOutRemovesNothing", Method::BankInitUsbkey, {},
            [](ManageBench& b) {
                plugCustomerKey(b);
                // Another injected InitToken status, which the server reports as -105.
                b.keys.setFaults("QuillT_InitToken 0xE011000F\n");
                b.seedCertificates();
            },
            { -105, L"An internal consistency timer has expired." },
            [](ManageBench& b) { EXPECT_EQ(b.presence(), kAllKept); } },
        { "PadInitialisesWithTheEnteredPinAndRemovesTheProvidersPersonalCertificates",
            Method::BankInitUsbkeyPad, {},
            [](ManageBench& b) {
                b.keys.plug(1, keyWith([](VirtualKey& k) {
                    k.pin = "99999999";
                    k.languageIndex = 0; // simplified Chinese
                }));
                // Queues the pad's answer: the user enters this PIN.
                b.keys.queueAnswers({ "pin 11223344" });
                b.seedCertificates();
            },
            { 0, L"", L"0" },
            [](ManageBench& b) {
                EXPECT_EQ(b.keys.read(1).pin, "11223344");
                EXPECT_EQ(b.presence(), kPersonalRemoved);
                // The pad is shown first the language parameter and then the init indicator for
                // slot 1.
                EXPECT_EQ(b.keys.shown(),
                    (std::vector<std::string> { "param\tlanguage=2052",
                        "indicator\tuse=init\tslot=1\tuser=0\tresult=0x00000000" }));
                EXPECT_EQ(b.keys.calls(), ManageBench::lookupThen({ "QuillT_InitToken slot=1" }));
            } },
        { "CancelledPadRemovesNothing", Method::BankInitUsbkeyPad, {},
            [](ManageBench& b) {
                b.keys.plug(1, keyWith([](VirtualKey& k) { k.pin = "99999999"; }));
                // Cancelling at the pad happens before InitToken, so only the lookup calls are
                // logged.
                b.keys.queueAnswers({ "cancel" });
                b.seedCertificates();
            },
            { -100, L"The operation canceled." },
            [](ManageBench& b) {
                EXPECT_EQ(b.keys.read(1).pin, "99999999");
                EXPECT_EQ(b.presence(), kAllKept);
                EXPECT_EQ(b.keys.calls(), ManageBench::lookupThen({}));
            } },
        { "PadTimingOutRemovesNothing", Method::BankInitUsbkeyPad, {},
            [](ManageBench& b) {
                plugCustomerKey(b);
                // The pad times out instead of answering, and nothing is removed.
                b.keys.queueAnswers({ "timeout" });
                b.seedCertificates();
            },
            { -105, L"An internal consistency timer has expired." },
            [](ManageBench& b) { EXPECT_EQ(b.presence(), kAllKept); } },
        { "MediaIdIsTheKeysSerial", Method::GetMediaID, {}, plugCustomerKey,
            { 0, L"", L"PLW2026000000042" },
            [](ManageBench& b) { EXPECT_EQ(b.keys.calls(), ManageBench::lookupThen({})); } },
        { "TwoKeysAreRefusedWithoutReadingEither", Method::GetMediaID, {},
            [](ManageBench& b) {
                plugCustomerKey(b);
                // A second key in slot 2 ends the lookup after the slot list, before any device
                // info is read.
                b.keys.plug(2, z7::test::VirtualKeys::makeKey("PLW2026000000043", "QTM00002"));
            },
            { -104, L"It should exist only one UsbKey" },
            [](ManageBench& b) {
                EXPECT_EQ(
                    b.keys.calls(), std::vector<std::string> { "QuillT_GetSlotList present=1" });
            } },
        { "UnreadableRecordEndsThePadInitialisationBeforeThePad", Method::BankInitUsbkeyPad, {},
            [](ManageBench& b) {
                plugCustomerKey(b);
                // The device-info read fails, so the pad is never shown and its queued answer
                // stays unused.
                b.keys.setFaults("QuillT_GetDeviceInfo 0xE0110006\n");
                b.keys.queueAnswers({ "pin 11223344" });
            },
            { -302, L"Read data error" },
            [](ManageBench& b) {
                EXPECT_TRUE(b.keys.shown().empty());
                EXPECT_EQ(b.keys.remainingAnswers().size(), 1u);
            } },
        { "NoKeyForInit", Method::BankInitUsbkey, {}, nullptr, { -102, kNoKeyText },
            [](ManageBench& b) { EXPECT_TRUE(b.keys.shown().empty()) << "no language set"; } },
        { "NoKeyForLogin", Method::BankLogin, { L"" }, nullptr, { -102, kNoKeyText }, nullptr },
        { "NoKeyForMediaId", Method::GetMediaID, {}, nullptr, { -102, kNoKeyText }, nullptr },
        { "NoKeyForPadInit", Method::BankInitUsbkeyPad, {}, nullptr, { -102, kNoKeyText },
            nullptr },
    };
}

// Parameterised over every pairing of scenario and client.
class ManageMethods : public ::testing::TestWithParam<std::tuple<Scenario, Client>> { };

TEST_P(ManageMethods, Scenario)
{
    const auto& [scenario, client] = GetParam();
    ManageBench bench;
    // arrange may assert, for example in seedCertificates, so a fatal failure stops the test
    // before the call.
    if (scenario.arrange)
        scenario.arrange(bench);
    if (HasFatalFailure())
        return;
    // Drops the calls and pad output logged while arranging, so that calls() and shown() hold only
    // the method's own.
    bench.keys.clearLogs();

    const bool failure = scenario.expected.code != 0;
    if (client == Client::EarlyBound) {
        const EarlyOutcome outcome = callEarlyBound(scenario.method, scenario.argument);
        EXPECT_EQ(outcome.code, scenario.expected.code);
        EXPECT_EQ(outcome.text, scenario.expected.text);
        if (!failure) {
            EXPECT_EQ(outcome.value, scenario.expected.value);
        } else {
            // On failure the early-bound client also checks the error object's source, the
            // versioned ProgID, and its interface, GUID_NULL.
            EXPECT_EQ(outcome.source, L"plw_qmxmanage.QMXManage.1");
            EXPECT_TRUE(IsEqualGUID(outcome.interfaceId, GUID_NULL));
            // Only methods other than GetMediaID have pulRet. It holds the failure code except
            // after a lookup failure. Example: a wrong PIN writes "-300", while no key (-102)
            // leaves it untouched.
            const bool pulRet = scenario.method != Method::GetMediaID;
            EXPECT_EQ(outcome.resultWritten, pulRet && !lookupFailure(scenario.expected.code));
            if (outcome.resultWritten) {
                EXPECT_EQ(outcome.value, std::to_wstring(scenario.expected.code))
                    << "the result holds the code returned";
            }
        }
    } else {
        const CallOutcome outcome = callThroughScript(scenario.method, scenario.argument);
        EXPECT_EQ(outcome.code, scenario.expected.code);
        EXPECT_EQ(outcome.text, scenario.expected.text);
        // A script sees no result value on failure.
        EXPECT_EQ(outcome.value, failure ? L"" : scenario.expected.value);
    }
    if (scenario.verify)
        scenario.verify(bench);
}

// Gives test names such as "GivenPinLogsIn_Script".
std::string scenarioName(const ::testing::TestParamInfo<ManageMethods::ParamType>& info)
{
    const auto& [scenario, client] = info.param;
    return std::string(scenario.name) + (client == Client::EarlyBound ? "_EarlyBound" : "_Script");
}

// 19 scenarios times 2 clients gives 38 tests.
INSTANTIATE_TEST_SUITE_P(BothClients, ManageMethods,
    ::testing::Combine(
        ::testing::ValuesIn(scenarios()), ::testing::Values(Client::EarlyBound, Client::Script)),
    scenarioName);

} // namespace

TEST(ManageScript, CreatesTheObjectByEitherProgId)
{
    ManageBench bench;
    bench.keys.plug(1, ManageBench::customerKey());
    // The script must create the object both by the version-independent ProgID and by the
    // versioned one.
    for (const wchar_t* progId : { L"plw_qmxmanage.QMXManage", L"plw_qmxmanage.QMXManage.1" }) {
        const CallOutcome outcome = callThroughScript(Method::GetMediaID, {}, progId);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.value, L"PLW2026000000042");
    }
}
