// The single-key frame of the COM objects, run against the virtual U-shield.
#include "com_ptr.h"
#include "key_session.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace z7;

namespace {

// Returns an empty string for a null message, so the checks compare text rather than pointers and
// an absent message reads as "".
std::string messageOf(const KeyOutcome& o) { return o.message ? o.message : ""; }

// rfind with start position 0 can only match at the front, so this is a prefix test; an empty call
// list gives false.
bool anyCallStartsWith(const std::vector<std::string>& calls, const std::string& prefix)
{
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class KeySessionTest : public ::testing::Test {
protected:
    test::VirtualKeys keys;
};

} // namespace

TEST_F(KeySessionTest, MissingLibraryOrFunctionIsNotFoundAndCallsNothing)
{
    keys.plug(1, test::VirtualKeys::makeKey("SN1", "D1"));
    // Both modules must fail the bind the same way. One of them is absent; the other loads but
    // lacks a function the session needs, as the block below shows. Both report the system's text
    // for a missing file.
    for (const wchar_t* module : { L"Z7Token_Missing.dll", L"Z7Token_Partial.dll" }) {
        // The second module name is the PIN pad library; nullptr binds the token library alone.
        KeySession session(KeySession::Modules { module, nullptr });
        const KeyOutcome outcome = session.findSingleKey();
        EXPECT_EQ(outcome.code, -101);
        EXPECT_EQ(messageOf(outcome), "The system cannot find the file specified.");
        // The module is unloaded again right after the failed bind, not later when the session is
        // destroyed.
        EXPECT_EQ(GetModuleHandleW(module), nullptr) << "a failed bind frees the module at once";
    }
    // A failed bind must not reach the virtual key at all.
    EXPECT_TRUE(keys.calls().empty());
    {
        // Checked while the TokenLibrary is still alive, so the unload cannot come from its
        // destructor.
        TokenLibrary partial(L"Z7Token_Partial.dll");
        EXPECT_FALSE(partial.bound());
        EXPECT_EQ(GetModuleHandleW(L"Z7Token_Partial.dll"), nullptr)
            << "a library that lacks a name is not kept";
    }

    // The token library exists but the PIN pad library does not. The whole bind fails, and the
    // token library that did load is unloaded with it.
    KeySession withoutPad(KeySession::Modules { kTokenModuleName, L"Z7Pinpad_Missing.dll" });
    EXPECT_EQ(withoutPad.findSingleKey().code, -101) << "the web control also needs the PIN pad";
    EXPECT_TRUE(keys.calls().empty());
    EXPECT_EQ(GetModuleHandleW(kTokenModuleName), nullptr)
        << "the token library goes with the failed bind";
}

TEST_F(KeySessionTest, LookupFailures)
{
    // One row per failure: how many keys to plug, the faults to inject, and the code and message
    // the lookup must return.
    struct Case {
        const char* name;
        int keysPlugged;
        const char* faults;
        std::int32_t code;
        const char* message;
    } cases[] = {
        { "slot query fails", 1, "QuillT_GetSlotList 0xE0110001\n", -102,
            "There is not any UsbKey" },
        { "no key", 0, "", -102, "There isnot any UsbKey" },
        { "two keys", 2, "", -104, "It should exist only one UsbKey" },
        { "record unreadable", 1, "QuillT_GetDeviceInfo 0xE0110006\n", -302, "Read data error" },
    };
    for (const auto& c : cases) {
        // A fresh set of virtual keys for each row, so plugged keys and faults from one row cannot
        // leak into the next.
        test::VirtualKeys local;
        // Slots are numbered from 1 and serials from SN0, so "two keys" plugs SN0 in slot 1 and
        // SN1 in slot 2.
        for (int i = 0; i < c.keysPlugged; ++i)
            local.plug(static_cast<std::uint32_t>(i + 1),
                test::VirtualKeys::makeKey("SN" + std::to_string(i), "D"));
        // An empty fault string injects nothing; those rows fail by the number of plugged keys
        // alone.
        local.setFaults(c.faults);
        KeySession session;
        const KeyOutcome outcome = session.findSingleKey();
        EXPECT_EQ(outcome.code, c.code) << c.name;
        EXPECT_EQ(messageOf(outcome), c.message) << c.name;
        // With two keys the lookup must stop at the count, before reading any key's record.
        if (c.code == -104) {
            EXPECT_FALSE(anyCallStartsWith(local.calls(), "QuillT_GetDeviceInfo"))
                << "no record read with two keys";
        }
    }
}

TEST_F(KeySessionTest, FindsTheOneKeyAndItsSerial)
{
    auto key = test::VirtualKeys::makeKey("ABC", "QT01");
    // A language index other than the default shows that languageIndex() comes from the key's
    // record.
    key.languageIndex = 6;
    // Slot 9 rather than 1 shows that slot() reports where the key sits, not a count.
    keys.plug(9, key);
    KeySession session;
    ASSERT_TRUE(session.findSingleKey().ok());
    EXPECT_EQ(session.slot(), 9u);
    EXPECT_EQ(session.serialNumber(), "ABC");
    EXPECT_EQ(session.languageIndex(), 6);
    // The record's own layout, independent of the shared header: device name at 40,
    // serial number at 248, the key's language index at 340.
    const std::uint8_t* record = session.record();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 40), 4), "QT01");
    // Four bytes are compared, so the zero after "ABC" must be in the record too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 248), 4), std::string("ABC\0", 4));
    // Little-endian 16 bits: bytes 6 and 0 at 340 and 341 give 6 | 0 << 8 = 6.
    EXPECT_EQ(record[340] | record[341] << 8, 6);

    // The same slot is replugged with a 16-character serial. A second lookup on the same session
    // must replace the earlier result and return the serial whole.
    key.serial = "1234567890ABCDEF";
    keys.plug(9, key);
    ASSERT_TRUE(session.findSingleKey().ok());
    EXPECT_EQ(session.serialNumber(), "1234567890ABCDEF");
}

TEST_F(KeySessionTest, LoginAndDirectInitialisation)
{
    auto key = test::VirtualKeys::makeKey("SN", "D");
    key.pin = "24681357";
    keys.plug(2, key);
    KeySession session;
    ASSERT_TRUE(session.findSingleKey().ok());
    // PINs go in as bytes plus a length, not as zero-terminated strings.
    const auto* pin = reinterpret_cast<const std::uint8_t*>("24681357");
    EXPECT_TRUE(session.login(pin, 8).ok());
    const KeyOutcome wrong = session.login(reinterpret_cast<const std::uint8_t*>("11111111"), 8);
    EXPECT_EQ(wrong.code, -300);
    EXPECT_EQ(messageOf(wrong), "Other error");

    // Initialisation sets the new PIN directly, without a login with the old one.
    EXPECT_TRUE(
        session.initialiseWithPin(reinterpret_cast<const std::uint8_t*>("52525252"), 8).ok());
    EXPECT_EQ(keys.read(2).pin, "52525252");
    // The retry counter is back at its maximum even though a wrong login was made above.
    EXPECT_EQ(keys.read(2).tries, keys.read(2).maxTries);

    // Only the initialisation call fails; the error must come back as -301 with its own message.
    keys.setFaults("QuillT_InitToken 0xE0110005\n");
    const KeyOutcome failed
        = session.initialiseWithPin(reinterpret_cast<const std::uint8_t*>("52525252"), 8);
    EXPECT_EQ(failed.code, -301);
    EXPECT_EQ(messageOf(failed), "Format UsbKey error.");
}

TEST_F(KeySessionTest, PinsLongerThanTheBufferAreRefusedBeforeTheKey)
{
    keys.plug(1, test::VirtualKeys::makeKey("SN", "D"));
    KeySession session;
    ASSERT_TRUE(session.findSingleKey().ok());
    // Drops the lookup's calls, so the check below sees only what the long PINs caused.
    keys.clearLogs();
    // 65 bytes is longer than the session's PIN buffer, so both calls must refuse it with -106.
    std::uint8_t longPin[65];
    std::fill(std::begin(longPin), std::end(longPin), '7');
    EXPECT_EQ(session.login(longPin, sizeof longPin).code, -106);
    EXPECT_EQ(session.initialiseWithPin(longPin, sizeof longPin).code, -106);
    EXPECT_TRUE(keys.calls().empty());
    // The refused login does not count as a wrong PIN attempt.
    EXPECT_EQ(keys.read(1).tries, keys.read(1).maxTries);
}

TEST_F(KeySessionTest, ReleaseFreesTheLibrary)
{
    keys.plug(1, test::VirtualKeys::makeKey("SN", "D"));
    {
        KeySession session;
        ASSERT_TRUE(session.findSingleKey().ok());
        // The lookup is what loads the token library.
        EXPECT_NE(GetModuleHandleW(kTokenModuleName), nullptr);
        session.release();
        EXPECT_EQ(GetModuleHandleW(kTokenModuleName), nullptr);
    }
    {
        // A new session after a release binds again from scratch.
        KeySession session;
        EXPECT_EQ(session.findSingleKey().ok(), true);
    }
    EXPECT_EQ(GetModuleHandleW(kTokenModuleName), nullptr) << "released on destruction";

    // The web control's session also loads the PIN pad library, and frees it with the token's.
    ASSERT_EQ(GetModuleHandleW(kPinpadModuleName), nullptr);
    {
        // The pair of module names used by the web control's session.
        KeySession session(KeySession::Modules { kTokenModuleName, kPinpadModuleName });
        ASSERT_TRUE(session.findSingleKey().ok());
        EXPECT_NE(GetModuleHandleW(kPinpadModuleName), nullptr);
        session.release();
        EXPECT_EQ(GetModuleHandleW(kPinpadModuleName), nullptr);
        EXPECT_EQ(GetModuleHandleW(kTokenModuleName), nullptr);
    }
    {
        KeySession session(KeySession::Modules { kTokenModuleName, kPinpadModuleName });
        ASSERT_TRUE(session.findSingleKey().ok());
    }
    EXPECT_EQ(GetModuleHandleW(kPinpadModuleName), nullptr) << "released on destruction";
    EXPECT_EQ(GetModuleHandleW(kTokenModuleName), nullptr);
}

TEST(KeyReport, ErrorInfoCarriesTheMessageAndTheProgId)
{
    // A class registered for this test only.
    const CLSID clsid
        = { 0x6b1f3a52, 0x0c4e, 0x4d7a, { 0x9a, 0x11, 0x52, 0x37, 0x50, 0x4c, 0x57, 0x01 } };
    // The same GUID as clsid in registry string form. The keys below give the class a ProgID in
    // both directions, and the test expects that ProgID as the error's source.
    const wchar_t* clsidKey = L"CLSID\\{6B1F3A52-0C4E-4D7A-9A11-5237504C5701}";
    const wchar_t* progIdKey = L"z7test.Reporter.1";
    // Value sizes are in bytes including the terminating zero: "Reporter" is 9 UTF-16 units, so 18
    // bytes.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, clsidKey, nullptr, REG_SZ, L"Reporter", 18);
    // "z7test.Reporter.1" is 17 characters plus the zero, so 18 units or 36 bytes.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, (std::wstring(clsidKey) + L"\\ProgID").c_str(), nullptr,
        REG_SZ, L"z7test.Reporter.1", 36);
    RegSetKeyValueW(HKEY_CLASSES_ROOT, progIdKey, nullptr, REG_SZ, L"Reporter", 18);
    // The braced GUID string is 38 characters plus the zero, so 39 units or 78 bytes.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, (std::wstring(progIdKey) + L"\\CLSID").c_str(), nullptr,
        REG_SZ, L"{6B1F3A52-0C4E-4D7A-9A11-5237504C5701}", 78);
    // Error info objects are per COM thread, so COM must be initialised here before reportOutcome
    // is called.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));

    EXPECT_EQ(reportOutcome(clsid, kSuccess), S_OK);
    const HRESULT hr = reportOutcome(clsid, { code::kNoKey, message::kNoKey });
    // 0xFFFFFF9A is -102 read as an unsigned 32-bit value: the failure code itself is the HRESULT,
    // the code the lookup test expects when no key is plugged.
    EXPECT_EQ(static_cast<std::uint32_t>(hr), 0xFFFFFF9Au);
    {
        com_ptr<IErrorInfo> info;
        // S_OK here means reportOutcome left an error object on this thread; GetErrorInfo also
        // takes it off the thread.
        ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
        unique_bstr description, source;
        info->GetDescription(description.put());
        info->GetSource(source.put());
        GUID guid;
        info->GetGUID(&guid);
        EXPECT_STREQ(description.get(), L"There isnot any UsbKey");
        EXPECT_STREQ(source.get(), L"z7test.Reporter.1");
        // The error object carries no interface GUID.
        EXPECT_TRUE(IsEqualGUID(guid, GUID_NULL));
    }
    CoUninitialize();
    // RegDeleteTreeW removes each key with its subkeys, so the class exists only while this test
    // runs.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, clsidKey);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, progIdKey);
}
