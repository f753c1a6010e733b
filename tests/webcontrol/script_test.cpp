// The web key control driven by the 64-bit Windows Script Host, as a bank page's script
// drives it: JScript and VBScript against the virtual U-shield.
#include "cert_logic.h"
#include "cert_store.h"
#include "container_list.h"
#include "control_fixture.h"
#include "crypt_handles.h"
#include "store_links.h"
#include "vkey_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace z7;

namespace {

using Lines = std::vector<std::string>;

// Exit code the script reports after running every operation; script() treats any other code as
// the script breaking off early.
constexpr DWORD kScriptCompleted = 100;
constexpr char kProgId[] = "plw_qmxusbkey.QMXUSBKey";
// The VBScript failure test shows this versioned ProgID as the error source, even though that run
// creates the control from the plain ProgID.
constexpr char kVersionedProgId[] = "plw_qmxusbkey.QMXUSBKey.1";
// What every key-needing member raises when no key is plugged, printed as "Member!" followed by
// this code and text.
constexpr char kNoKey[] = "-102|There isnot any UsbKey";

// Widens each operation for runScript in order, so the printed lines stay in step with the
// operations.
std::vector<std::wstring> wide(const std::vector<std::string>& operations)
{
    std::vector<std::wstring> out;
    for (const auto& o : operations)
        out.push_back(vkey::widen(o));
    return out;
}

// Every test gets the virtual key bus in `keys`; a test that needs settings per case builds its
// own VirtualKeys instead.
class ControlScriptTest : public test::RegisteredControlTest {
protected:
    // Runs control.js (or control.vbs) with these operations after "new:<ProgID>" and
    // returns what it printed for them.
    Lines script(const std::vector<std::string>& operations, bool companions = true,
        const wchar_t* file = L"control.js", const char* progId = kProgId)
    {
        // Creation always runs first, so every call also checks that the ProgID creates the
        // control; its "new=ok" line is then stripped, so callers compare only the lines of their
        // own operations.
        std::vector<std::string> all { std::string("new:") + progId };
        all.insert(all.end(), operations.begin(), operations.end());
        // With companions false the "no token library" case raises -101, so this flag decides
        // whether the token library can be found at all.
        const test::ProgramRun run = test::runScript(file, wide(all), companions);
        EXPECT_EQ(run.exitCode, kScriptCompleted) << "the script broke off";
        Lines lines = run.lines;
        EXPECT_FALSE(lines.empty());
        // Erase only when something was printed; the EXPECT above has already recorded an empty
        // run as a failure.
        if (!lines.empty()) {
            EXPECT_EQ(lines.front(), "new=ok");
            lines.erase(lines.begin());
        }
        return lines;
    }

    // Keys plugged here and the calls logged against them are what the tests check after each run.
    test::VirtualKeys keys;
};

// rfind(prefix, 0) can only match at position 0, so this is a starts-with test on each logged
// call; an empty list gives false.
bool called(const Lines& calls, const std::string& prefix)
{
    return std::any_of(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

} // namespace

// Four runs, both engines with both ProgIDs; a new control reports LastError 0.
TEST_F(ControlScriptTest, CreatedByBothProgIdsFromJScriptAndVBScript)
{
    for (const wchar_t* file : { L"control.js", L"control.vbs" })
        for (const char* progId : { kProgId, kVersionedProgId })
            EXPECT_EQ(script({ "LastError" }, true, file, progId), Lines { "LastError=0" })
                << vkey::narrow(file) << " " << progId;
}

TEST_F(ControlScriptTest, AFailureRaisesItsCodeAndTextAndStaysInLastError)
{
    // A failure prints "Member!code|text". LastError keeps -102 until the next member succeeds;
    // here SetWarningMsg needs no key and resets it to 0.
    EXPECT_EQ(script({ "GetMediaID", "LastError", "SetWarningMsg:x", "LastError" }),
        (Lines { std::string("GetMediaID!") + kNoKey, "LastError=-102", "SetWarningMsg=0",
            "LastError=0" }));
    // The VBScript driver prints the error source after a third bar; here it is the versioned
    // ProgID.
    EXPECT_EQ(script({ "GetMediaID", "LastError" }, true, L"control.vbs"),
        (Lines { std::string("GetMediaID!") + kNoKey + "|" + kVersionedProgId, "LastError=-102" }))
        << "VBScript sees the number, the text and the ProgID as the source";
}

TEST_F(ControlScriptTest, KeyLookupFailuresOfEveryKeyMember)
{
    // Every member that needs a key. SetLanguage gets a valid tag, so only the key lookup can
    // refuse it.
    const std::vector<std::string> members { "GetMediaID", "GetCharsetList", "GetLanguageList",
        "SetLanguage:en_US", "RegisterCert", "UnRegisterCert", "ChangePin", "CustInitCard",
        "CustCheckAndInitCard" };
    // Each case gives the number of keys to plug, the fault script for the virtual token library,
    // whether companions are present, and the code and text every member must then raise.
    struct Case {
        const char* name;
        int keysPlugged;
        const char* faults;
        bool companions;
        const char* raised;
    } cases[] = {
        { "no token library", 1, "", false, "-101|The system cannot find the file specified." },
        { "slot list fails", 1, "QuillT_GetSlotList 0xE0110001\n", true,
            "-102|There is not any UsbKey" },
        { "no key", 0, "", true, kNoKey },
        { "two keys", 2, "", true, "-104|It should exist only one UsbKey" },
        { "record unreadable", 1, "QuillT_GetDeviceInfo 0xE0110006\n", true,
            "-302|Read data error" },
    };
    for (const Case& c : cases) {
        // A new VirtualKeys per case keeps one case's keys and faults out of the next.
        test::VirtualKeys local;
        // Distinct serials SN0 and SN1 in slots 1 and 2 make the two-key case two different keys.
        for (int i = 0; i < c.keysPlugged; ++i)
            local.plug(static_cast<std::uint32_t>(i + 1),
                test::VirtualKeys::makeKey("SN" + std::to_string(i), "D" + std::to_string(i)));
        local.setFaults(c.faults);
        const Lines lines = script(members, c.companions);
        // Nine members must give nine lines; the ASSERT stops before lines[i] could go out of
        // range.
        ASSERT_EQ(lines.size(), members.size()) << c.name;
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Drops any ":argument". For a member without one, find gives npos and substr keeps
            // the whole name, so "SetLanguage:en_US" is expected as "SetLanguage!…".
            const std::string member = members[i].substr(0, members[i].find(':'));
            EXPECT_EQ(lines[i], member + "!" + c.raised) << c.name;
        }
        // In every case the lookup fails before any token parameter is read or written.
        EXPECT_FALSE(called(local.calls(), "QuillT_ManTokenParam")) << c.name;
        // With two keys the count is refused before any device record is read.
        if (c.keysPlugged == 2) {
            EXPECT_FALSE(called(local.calls(), "QuillT_GetDeviceInfo")) << c.name;
        }
    }
}

TEST_F(ControlScriptTest, MediaIdIsTheSerialUpToItsFirstNul)
{
    keys.plug(3, test::VirtualKeys::makeKey("ABC", "QT01"));
    EXPECT_EQ(script({ "GetMediaID", "LastError" }), (Lines { "GetMediaID=ABC", "LastError=0" }));
    // Plugging slot 3 again replaces the first key, so this run reads the 16-character serial
    // whole.
    keys.plug(3, test::VirtualKeys::makeKey("1234567890ABCDEF", "QT01"));
    EXPECT_EQ(
        script({ "GetMediaID" }, true, L"control.vbs"), Lines { "GetMediaID=1234567890ABCDEF" });
}

// The installation's version values, saved and put back.
class ControlVersionTest : public ControlScriptTest {
protected:
    // Machine value that GetVersion reads.
    test::SavedValue keyVersion { HKEY_LOCAL_MACHINE, test::kControlKeyPath, L"USBKeyVersion" };
    // Machine value whose text GetCSPInfo appends after "||".
    test::SavedValue cspVersion { HKEY_LOCAL_MACHINE, test::kControlKeyPath, L"version" };
    // The same two names in the user's hive; the machine-only test shows both user values are
    // ignored.
    test::SavedValue userKeyVersion { HKEY_CURRENT_USER, test::kControlKeyPath, L"USBKeyVersion" };
    test::SavedValue userCspVersion { HKEY_CURRENT_USER, test::kControlKeyPath, L"version" };
    // The 32-bit registry view's copy, which is also ignored.
    test::SavedValue wowCspVersion { HKEY_LOCAL_MACHINE, test::kControlKeyPath, L"version",
        KEY_WOW64_32KEY };
};

TEST_F(ControlVersionTest, CspInfoNamesTheProviderWhateverTheArgument)
{
    // The returned text is the provider name, "||" and this value; no key is plugged.
    cspVersion.setText(L"1.0.0.6");
    const std::string info = "Korvanet Quill CSP PLWBank v1.0||1.0.0.6";
    // The argument is ignored, whether it is a serial or empty.
    EXPECT_EQ(script({ "GetCSPInfo:PLW0000000000001", "GetCSPInfo:", "LastError" }),
        (Lines { "GetCSPInfo=" + info, "GetCSPInfo=" + info, "LastError=0" }))
        << "no key is needed";
    EXPECT_EQ(script({ "GetCSPInfo:x" }, true, L"control.vbs"), Lines { "GetCSPInfo=" + info });
}

TEST_F(ControlVersionTest, VersionValuesAndTheirLimits)
{
    // The longest value accepted; one more character is refused.
    const std::wstring chars63(63, L'7');
    struct Case {
        const char* name;
        DWORD type;
        std::wstring data; // stored up to `bytes`; what follows keeps the system from
        std::size_t bytes; // adding a NUL that the caller left out
        const char* expected; // null: the 63 characters
    };
    // Size in bytes including the NUL: 63 characters give (63 + 1) × 2 = 128 bytes.
    auto whole = [](const std::wstring& t) { return (t.size() + 1) * sizeof(wchar_t); };
    // 64 characters stored with their NUL (130 bytes) are refused. "2.0X" cut to 6 bytes is "2.0"
    // with no NUL, and 7 bytes is an odd size; both raise -101. REG_EXPAND_SZ comes back
    // unexpanded, and zero bytes read as an empty version.
    const Case cases[] = {
        { "63 characters", REG_SZ, chars63, whole(chars63), nullptr },
        { "64 characters", REG_SZ, chars63 + L"7", whole(chars63) + 2, "-101" },
        { "unexpanded", REG_EXPAND_SZ, L"%SystemRoot%\\v2", whole(L"%SystemRoot%\\v2"),
            "%SystemRoot%\\v2" },
        { "no data", REG_SZ, L"", 0, "" },
        { "not ending in a NUL", REG_SZ, L"2.0X", 6, "-101" },
        { "odd length", REG_SZ, L"2.0X", 7, "-101" },
        { "binary", REG_BINARY, L"2.0", whole(L"2.0"), "-101" },
        { "number", REG_DWORD, std::wstring(L"\x0002\0", 2), 4, "-101" },
    };
    for (const Case& c : cases) {
        // Writes exactly c.bytes of data with the case's type, so a value can lack its NUL or have
        // an odd size.
        keyVersion.set(c.type, c.data.data(), c.bytes);
        // A null expectation means the 63 sevens; "-101" means the raised missing-value error;
        // anything else is the success text.
        const std::string expected = !c.expected ? "GetVersion=" + vkey::narrow(chars63)
            : std::string(c.expected) == "-101"
            ? "GetVersion!-101|The system cannot find the file specified."
            : "GetVersion=" + std::string(c.expected);
        EXPECT_EQ(script({ "GetVersion" }), Lines { expected }) << c.name;
    }
}

TEST_F(ControlVersionTest, OnlyTheMachineValuesOfThe64BitViewCount)
{
    // With both machine values gone, the user and 32-bit copies set below must not stand in, so
    // both members raise -101.
    keyVersion.remove();
    cspVersion.remove();
    userKeyVersion.setText(L"9.9");
    userCspVersion.setText(L"9.9");
    wowCspVersion.setText(L"9.9");
    const std::string missing = "-101|The system cannot find the file specified.";
    EXPECT_EQ(script({ "GetVersion", "GetCSPInfo:x", "LastError" }),
        (Lines { "GetVersion!" + missing, "GetCSPInfo!" + missing, "LastError=-101" }));
}

// Bit n of a mask picks the nth tag of the table. 0x0301 sets bits 0, 1 and 8, giving zh_CN, en_US
// and ar_SA. The charset cases imply bit 8 is GBK and bit 9 is UTF-8: 0x0300 lists both, 0x0200
// only UTF-8, 0xFCFF neither. 0xFFFF lists all 11 tags, so bits above 10 add nothing.
TEST_F(ControlScriptTest, LanguageAndCharsetListsFollowTheTableOrder)
{
    struct Case {
        std::uint16_t languages, charsets;
        const char* languageList;
        const char* charsetList;
    } cases[] = {
        { 0x0301, 0x0300, "zh_CN||en_US||ar_SA", "GBK||UTF-8" },
        { 0, 0x0200, "", "UTF-8" },
        { 0xFFFF, 0xFCFF,
            "zh_CN||en_US||zh_TW||ru_RU||fr_FR||id_ID||ja_JP||de_DE||ar_SA||ko_KR||kk_KZ", "" },
    };
    for (const Case& c : cases) {
        auto key = test::VirtualKeys::makeKey("SN", "D");
        key.languageMask = c.languages;
        key.charsetMask = c.charsets;
        // Slot 1 is plugged again for each case, replacing the last key.
        keys.plug(1, key);
        EXPECT_EQ(script({ "GetLanguageList", "GetCharsetList" }),
            (Lines { std::string("GetLanguageList=") + c.languageList,
                std::string("GetCharsetList=") + c.charsetList }))
            << std::hex << c.languages;
    }
    // A fault on QuillT_ManTokenParam makes both lists raise -302, so both are read through that
    // call.
    keys.setFaults("QuillT_ManTokenParam 0xE0110006\n");
    EXPECT_EQ(script({ "GetLanguageList", "GetCharsetList", "LastError" }),
        (Lines { "GetLanguageList!-302|Read data error", "GetCharsetList!-302|Read data error",
            "LastError=-302" }));
}

TEST_F(ControlScriptTest, SetLanguageWritesTheIndexOfAKnownTagOnly)
{
    keys.plug(1, test::VirtualKeys::makeKey("SN", "D"));
    // Tags match without regard to case: "EN_us" stores index 1, en_US being the table's second
    // tag.
    EXPECT_EQ(
        script({ "SetLanguage:EN_us", "LastError" }), (Lines { "SetLanguage=0", "LastError=0" }));
    EXPECT_EQ(keys.read(1).languageIndex, 1);

    // Clears the logs so called() below sees only the calls of the refused run.
    keys.clearLogs();
    const std::string refused = "SetLanguage!-106|The parameter is error.";
    // A hyphen, an empty tag and a trailing space are each refused with -106 before anything is
    // written, so the index stays 1.
    EXPECT_EQ(script({ "SetLanguage:en-US", "SetLanguage:", "SetLanguage:en_US ", "LastError" }),
        (Lines { refused, refused, refused, "LastError=-106" }));
    EXPECT_FALSE(called(keys.calls(), "QuillT_ManTokenParam")) << "nothing written to the key";
    EXPECT_EQ(keys.read(1).languageIndex, 1);

    EXPECT_EQ(script({ "SetLanguage:kk_kz" }, true, L"control.vbs"), Lines { "SetLanguage=0" });
    // kk_KZ is the 11th tag of the table, so its index is 10.
    EXPECT_EQ(keys.read(1).languageIndex, 10);

    keys.setFaults("QuillT_ManTokenParam 0xE0110006\n");
    EXPECT_EQ(script({ "SetLanguage:zh_CN" }), Lines { "SetLanguage!-302|Read data error" });
}

TEST_F(ControlScriptTest, WarningTextIsStoredForTheUserWithoutAKey)
{
    // Puts the user's WarningMsg value back when the test ends.
    test::SavedValue warning { HKEY_CURRENT_USER, test::kControlKeyPath, L"WarningMsg" };
    EXPECT_EQ(script({ "SetWarningMsg:请勿在公共电脑上使用U盾", "LastError" }),
        (Lines { "SetWarningMsg=0", "LastError=0" }));
    EXPECT_EQ(warning.text(), L"请勿在公共电脑上使用U盾");
    // An empty argument stores an empty text instead of removing the value.
    EXPECT_EQ(script({ "SetWarningMsg:" }, true, L"control.vbs"), Lines { "SetWarningMsg=0" });
    EXPECT_EQ(warning.text(), L"");
    EXPECT_TRUE(keys.calls().empty()) << "the key is not touched";
}

// Certificates registered by the control carry the product's provider name: each test
// leaves the user's stores as it found them.
class ControlCertificateTest : public ControlScriptTest {
protected:
    // Removes what the tests may have left: the provider's certificates from both stores that
    // RegisterCert fills, and the other provider's from "MY".
    void TearDown() override
    {
        removeCertificates(kProviderName, kStorePersonal, nullptr, 0);
        removeCertificates(kProviderName, kStoreSm2, nullptr, 0);
        removeCertificates(kOtherProvider, kStorePersonal, nullptr, 0);
    }

    // The last byte tags each pair record; tags 1 to 5 keep the five records apart.
    static std::vector<std::uint8_t> pair(std::uint8_t tag) { return { 0x06, 0x02, 0, 0, tag }; }

    // One key: "PLW-RSA-0001" holds two RSA certificates, "PLW-SM2-0001" an SM2 one on
    // its signature pair, "PLW-MISC" a self-signed one and bytes that are no certificate.
    vkey::VirtualKey keyWithCertificates()
    {
        // The links' container paths are built from kDevice, so linkedContainer(kDevice, …) gives
        // what the store should hold.
        auto key = test::VirtualKeys::makeKey("PLW0000000000009", kDevice);
        key.containers = {
            { "PLW-RSA-0001", { pair(1), rsa1024 }, { pair(2), rsa2048 } },
            { "PLW-SM2-0001", {}, { pair(3), sm2 } },
            { "PLW-MISC", { pair(4), test::readFixture(L"ca.der") },
                { pair(5), test::readFixture(L"not-a-cert.bin") } },
        };
        return key;
    }

    // Keeps only this provider's links and sorts them by keySpec, so [0] is AT_KEYEXCHANGE (1) and
    // [1] is AT_SIGNATURE (2).
    static std::vector<test::StoreLink> links(const wchar_t* store, const char* provider)
    {
        std::vector<test::StoreLink> out;
        for (auto& link : test::storeLinks(store))
            if (vkey::narrow(link.provider) == provider)
                out.push_back(link);
        std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.keySpec < b.keySpec; });
        return out;
    }

    static std::wstring linkedContainer(const char* device, const char* name)
    {
        // Reader path of the device followed by the container name, as a registered link records
        // it.
        return vkey::widen(deviceReaderPath(device) + name);
    }

    // Puts a certificate into "MY" with a key link, as another program (or an earlier
    // registration for another key) left it there.
    static void placeInPersonalStore(
        const std::vector<std::uint8_t>& der, const char* provider, const std::wstring& container)
    {
        unique_certcontext cert(CertCreateCertificateContext(
            X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
        ASSERT_TRUE(cert);
        // Local copies, because CRYPT_KEY_PROV_INFO takes non-const wide pointers, and they must
        // live until the property is set.
        std::wstring providerName = vkey::widen(provider);
        std::wstring containerName = container;
        CRYPT_KEY_PROV_INFO link {};
        link.pwszContainerName = containerName.data();
        link.pwszProvName = providerName.data();
        link.dwProvType = PROV_RSA_FULL;
        link.dwKeySpec = AT_KEYEXCHANGE;
        // An ASSERT here returns only from this helper; the caller's later count checks then show
        // the missing certificate.
        ASSERT_TRUE(
            CertSetCertificateContextProperty(cert.get(), CERT_KEY_PROV_INFO_PROP_ID, 0, &link));
        unique_certstore store(
            CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"MY"));
        ASSERT_TRUE(store);
        // REPLACE_EXISTING keeps one copy when the same certificate is placed again.
        ASSERT_TRUE(CertAddCertificateContextToStore(
            store.get(), cert.get(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
    }

    static constexpr char kDevice[] = "QT2026A9";
    static constexpr char kOtherProvider[] = "Z7 Test Other Provider";
    std::vector<std::uint8_t> rsa1024 = test::readFixture(L"rsa1024.der");
    std::vector<std::uint8_t> rsa2048 = test::readFixture(L"rsa2048.der");
    std::vector<std::uint8_t> sm2 = test::readFixture(L"sm2.der");
};

TEST_F(ControlCertificateTest, RegisterLinksEachCertificateToItsContainerAndKeyPair)
{
    keys.plug(4, keyWithCertificates());
    // Registering twice must still leave one link per certificate.
    EXPECT_EQ(script({ "RegisterCert", "RegisterCert", "LastError" }),
        (Lines { "RegisterCert=0", "RegisterCert=0", "LastError=0" }));

    const auto personal = links(L"MY", kProviderName);
    // The two RSA certificates link to the exchange and signature pairs; ca.der and the
    // non-certificate bytes give no link.
    ASSERT_EQ(personal.size(), 2u) << "both RSA certificates, once each; no self-signed one";
    const std::wstring container = linkedContainer(kDevice, "PLW-RSA-0001");
    EXPECT_EQ(personal[0].container, container);
    EXPECT_EQ(personal[0].keySpec, 1u);
    EXPECT_EQ(personal[1].container, container);
    EXPECT_EQ(personal[1].keySpec, 2u);

    // The SM2 certificate goes to its own store, on the signature pair only.
    const auto sm2Links = links(L"PLWBankSM2", kProviderName);
    ASSERT_EQ(sm2Links.size(), 1u);
    EXPECT_EQ(sm2Links[0].container, linkedContainer(kDevice, "PLW-SM2-0001"));
    EXPECT_EQ(sm2Links[0].keySpec, 2u);
}

TEST_F(ControlCertificateTest, UnregisterEmptiesThePersonalStoreOfTheProviderOnly)
{
    keys.plug(4, keyWithCertificates());
    ASSERT_EQ(script({ "RegisterCert" }), Lines { "RegisterCert=0" });
    // Registered earlier for another key of the provider, and one of another provider.
    placeInPersonalStore(sm2, kProviderName, linkedContainer("QTOTHER1", "PLW-RSA-0002"));
    placeInPersonalStore(test::readFixture(L"ca.der"), kOtherProvider, L"\\\\.\\Elsewhere\\A");
    // The 2 registered links plus the one for QTOTHER1 make 3.
    ASSERT_EQ(links(L"MY", kProviderName).size(), 3u);

    EXPECT_EQ(script({ "UnRegisterCert", "LastError" }, true, L"control.vbs"),
        (Lines { "UnRegisterCert=0", "LastError=0" }));
    // Every link of the provider leaves "MY", including the one for another key.
    EXPECT_TRUE(links(L"MY", kProviderName).empty());
    EXPECT_EQ(links(L"MY", kOtherProvider).size(), 1u);
    EXPECT_EQ(links(L"PLWBankSM2", kProviderName).size(), 1u) << "SM2 certificates stay";
}

TEST_F(ControlCertificateTest, WithoutAKeyNoStoreChanges)
{
    placeInPersonalStore(rsa2048, kProviderName, linkedContainer(kDevice, "PLW-RSA-0001"));
    // The failed key lookup raises before either member touches a store, so the earlier link
    // stays.
    EXPECT_EQ(script({ "RegisterCert", "UnRegisterCert" }),
        (Lines { std::string("RegisterCert!") + kNoKey, std::string("UnRegisterCert!") + kNoKey }));
    EXPECT_EQ(links(L"MY", kProviderName).size(), 1u);
}
