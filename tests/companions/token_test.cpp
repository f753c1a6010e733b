// The virtual token library, called through its exports as the suite calls it.
#include "device_record.h"
#include "deployment.h"
#include "init_record.h"
#include "token_abi.h"
#include "vkey_fixture.h"
#include "win_handles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace z7;

namespace {

// Loads the token library for each test and looks up the six exports the tests call. Setup stops
// if any export is missing. The keys member is declared before module, so the library is unloaded
// before the virtual key folder is destroyed.
class TokenLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        module.reset(LoadLibraryW(L"Z7Token_PLW.dll"));
        ASSERT_TRUE(module);
        getSlotList = procAddress<QuillT_GetSlotList_fn>(module.get(), "QuillT_GetSlotList");
        getDeviceInfo = procAddress<QuillT_GetDeviceInfo_fn>(module.get(), "QuillT_GetDeviceInfo");
        loginFn = procAddress<QuillT_Login_fn>(module.get(), "QuillT_Login");
        changePinFn = procAddress<QuillT_ChangePin_fn>(module.get(), "QuillT_ChangePin");
        initToken = procAddress<QuillT_InitToken_fn>(module.get(), "QuillT_InitToken");
        manParam = procAddress<QuillT_ManTokenParam_fn>(module.get(), "QuillT_ManTokenParam");
        ASSERT_TRUE(
            getSlotList && getDeviceInfo && loginFn && changePinFn && initToken && manParam);
    }

    // The buffer holds 16 entries but count offers only 10. The returned vector takes its length
    // from the count the call writes back.
    std::vector<std::uint32_t> slots()
    {
        std::uint32_t list[16] = {};
        std::uint32_t count = 10;
        EXPECT_EQ(getSlotList(1, list, &count), 0u);
        return { list, list + count };
    }

    // Sends the PIN's bytes without a terminator, with the length taken from strlen.
    TokenResult login(std::uint32_t slot, const char* pin)
    {
        return loginFn(slot, 2, reinterpret_cast<const std::uint8_t*>(pin),
            static_cast<std::uint32_t>(std::strlen(pin)));
    }

    test::VirtualKeys keys;
    unique_hmodule module;
    QuillT_GetSlotList_fn getSlotList = nullptr;
    QuillT_GetDeviceInfo_fn getDeviceInfo = nullptr;
    QuillT_Login_fn loginFn = nullptr;
    QuillT_ChangePin_fn changePinFn = nullptr;
    QuillT_InitToken_fn initToken = nullptr;
    QuillT_ManTokenParam_fn manParam = nullptr;
};

} // namespace

TEST_F(TokenLibrary, ListsValidKeysOnlyAndAtMostTheCountAsked)
{
    EXPECT_TRUE(slots().empty());
    for (std::uint32_t slot : { 12u, 3u, 7u })
        keys.plug(slot, test::VirtualKeys::makeKey("SN" + std::to_string(slot), "DEV"));
    keys.writeRaw(L"slot5.key", "serial=broken\n"); // no device: not a key
    keys.writeRaw(L"slot6.key", std::string(64, '\xFF')); // garbage
    EXPECT_EQ(slots(), (std::vector<std::uint32_t> { 3, 7, 12 }));

    // With room for only two slots, the call still succeeds and reports two, although three valid
    // keys are plugged in.
    std::uint32_t list[2] = {};
    std::uint32_t count = 2;
    EXPECT_EQ(getSlotList(1, list, &count), 0u);
    EXPECT_EQ(count, 2u);

    keys.pull(7);
    EXPECT_EQ(slots(), (std::vector<std::uint32_t> { 3, 12 }));
}

// The buffer is 16 bytes larger than the largest record and is filled with 0xEE. A guard byte that
// is still 0xEE right after the reported size shows nothing was written past the record. The full
// mask gives 400 bytes and the tool mask gives 396, and each record starts with its own size.
TEST_F(TokenLibrary, FillsTheRecordOfEachMaskWithoutOverrun)
{
    auto key = test::VirtualKeys::makeKey("PLW0000000000001", "QT000009");
    key.languageIndex = 1;
    keys.plug(4, key);

    std::uint8_t record[400 + 16];
    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(getDeviceInfo(4, token::kMaskFull, record), 0u);
    EXPECT_EQ(device_record::read32(record, 0), 400u);
    EXPECT_EQ(
        device_record::readText(record, device_record::full::kSerial, 16), "PLW0000000000001");
    EXPECT_EQ(device_record::readText(record, device_record::full::kDeviceName, 16), "QT000009");
    EXPECT_EQ(device_record::read16(record, device_record::full::kLanguageIndex), 1);
    EXPECT_EQ(record[400], 0xEE);

    std::memset(record, 0xEE, sizeof record);
    ASSERT_EQ(getDeviceInfo(4, token::kMaskTool, record), 0u);
    EXPECT_EQ(device_record::read32(record, 0), 396u);
    EXPECT_EQ(device_record::readText(record, device_record::tool::kDeviceName, 16), "QT000009");
    EXPECT_EQ(record[396], 0xEE);

    EXPECT_NE(getDeviceInfo(5, token::kMaskFull, record), 0u) << "no key in slot 5";
    EXPECT_NE(getDeviceInfo(4, 0x1234, record), 0u) << "unknown mask";
}

// The key starts with 3 of 3 tries. A wrong PIN lowers tries to 2 in the key file itself, and PIN
// info reports 2 in byte 2. The right PIN then restores tries to 3.
TEST_F(TokenLibrary, CountsWrongPinsInTheKeyFileAndLocks)
{
    auto key = test::VirtualKeys::makeKey("SN1", "D1");
    key.pin = "11223344";
    key.maxTries = key.tries = 3;
    keys.plug(1, key);

    EXPECT_EQ(login(1, "00000000"), 0xE0110012u);
    EXPECT_EQ(keys.read(1).tries, 2);
    std::uint8_t info[8] = {};
    EXPECT_EQ(manParam(1, token::kParamPinInfo, info), 0u);
    EXPECT_EQ(info[2], 2);
    EXPECT_EQ(login(1, "11223344"), 0u);
    EXPECT_EQ(keys.read(1).tries, 3);

    // From 3 tries, each wrong PIN returns a different result as tries fall. The third wrong PIN
    // leaves the key locked.
    EXPECT_EQ(login(1, "0"), 0xE0110012u);
    EXPECT_EQ(login(1, "0"), 0xE0110011u);
    EXPECT_EQ(login(1, "0"), 0xE0110010u);
    EXPECT_EQ(login(1, "11223344"), 0xE0110010u) << "a locked key refuses the right PIN";

    // No call log line may contain the start of the PIN.
    for (const auto& line : keys.calls())
        EXPECT_EQ(line.find("1122"), std::string::npos) << "a PIN reached the call log: " << line;
}

// The key starts with one try and one container, so a successful format shows up as full tries and
// no containers.
TEST_F(TokenLibrary, FormatsWithTheDeploymentKeyOnly)
{
    auto key = test::VirtualKeys::makeKey("SN1", "D1");
    key.tries = 1;
    key.containers.push_back({ "Box", { { 1, 2 }, { 3 } }, {} });
    keys.plug(2, key);

    std::uint8_t record[kInitRecordSize];
    // Any key other than the deployment key must be refused, and the refused attempt must leave
    // the container in place.
    const std::uint8_t wrongKey[16] = {};
    buildInitRecord(record, wrongKey, reinterpret_cast<const std::uint8_t*>("99887766"), 8);
    EXPECT_NE(initToken(2, record), 0u);
    EXPECT_EQ(keys.read(2).containers.size(), 1u);

    buildInitRecord(
        record, deployment::kInitKey.data(), reinterpret_cast<const std::uint8_t*>("99887766"), 8);
    ASSERT_EQ(initToken(2, record), 0u);
    const auto formatted = keys.read(2);
    EXPECT_EQ(formatted.pin, "99887766");
    EXPECT_EQ(formatted.tries, formatted.maxTries);
    EXPECT_TRUE(formatted.containers.empty());
}

TEST_F(TokenLibrary, ChangesPinAndLabel)
{
    keys.plug(3, test::VirtualKeys::makeKey("SN3", "D3"));
    const auto* oldPin = reinterpret_cast<const std::uint8_t*>("52525252");
    const auto* newPin = reinterpret_cast<const std::uint8_t*>("13579246");
    // The change succeeds from 52525252, which is the PIN makeKey gives this key.
    EXPECT_EQ(changePinFn(3, 2, oldPin, 8, newPin, 8), 0u);
    EXPECT_EQ(keys.read(3).pin, "13579246");

    // The label is passed as a 32-byte field padded with spaces, and it reads back from the key
    // file without the padding.
    char label[32];
    std::memset(label, ' ', sizeof label);
    std::memcpy(label, "Salary & Card", 13);
    EXPECT_EQ(manParam(3, token::kParamLabel, label), 0u);
    EXPECT_EQ(keys.read(3).label, "Salary & Card");
    // A refresh puts the flag into the slot argument and sends no data.
    EXPECT_EQ(manParam(3 | token::kRefreshSlotFlag, token::kParamRefresh, nullptr), 0u);
}

TEST_F(TokenLibrary, InjectedFaultsAndVanishedKeys)
{
    keys.plug(1, test::VirtualKeys::makeKey("SN1", "D1"));
    // Each line of the fault text names an export and the result it must return. An empty text
    // clears all faults.
    keys.setFaults("QuillT_GetSlotList 0xE0110001\nQuillT_Login 0xE011000F\n");
    std::uint32_t list[10];
    std::uint32_t count = 10;
    EXPECT_EQ(getSlotList(1, list, &count), 0xE0110001u);
    EXPECT_EQ(login(1, "52525252"), 0xE011000Fu);
    keys.setFaults("");
    // Once the key is pulled, calls on its slot fail rather than use stale data.
    keys.pull(1);
    std::uint8_t record[400];
    EXPECT_NE(getDeviceInfo(1, 0, record), 0u);
    EXPECT_NE(login(1, "52525252"), 0u);
}
